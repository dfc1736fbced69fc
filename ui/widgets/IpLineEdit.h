#pragma once

#include <QLineEdit>

// One octet of an address row; the digit that fills it hands the focus to the next field.
class IpLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit IpLineEdit(QWidget* parent = nullptr);
    ~IpLineEdit() override;

    void setNext(IpLineEdit* next);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    IpLineEdit* next = nullptr;
};
