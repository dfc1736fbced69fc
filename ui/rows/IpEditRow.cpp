/*
 * Edits an IPv4 address as four octet fields. setText() checks the address and spreads it over the
 * fields; text() joins them again with an empty field counting as 0, so a cleared row reads
 * 0.0.0.0.
 */
#include "IpEditRow.h"

#include "widgets/IpLineEdit.h"

#include <QHBoxLayout>
#include <QHostAddress>
#include <QStringList>

namespace {

int sumOfParts(const QString& dotted)
{
    int sum = 0;
    for (const QString& part : dotted.split(QLatin1Char('.')))
        sum += part.toInt(); // not a number: 0
    return sum;
}

} // namespace

IpEditRow::IpEditRow(QString captionText, QWidget* parent)
    : BaseEditRow(parent), caption(captionText)
{
    applyRowLook();
    QHBoxLayout* layout = layOutCaption(&caption);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral(".")));
        fields[i] = new IpLineEdit;
        layout->addWidget(fields[i]);
    }
    for (int i = 0; i < 3; ++i)
        fields[i]->setNext(fields[i + 1]);
}

IpEditRow::~IpEditRow() = default;

QString IpEditRow::text() const
{
    QStringList parts;
    for (const IpLineEdit* field : fields)
        parts << (field->text().isEmpty() ? QStringLiteral("0") : field->text());
    return parts.join(QLatin1Char('.'));
}

void IpEditRow::setText(QString text)
{
    QHostAddress address;
    address.setAddress(text);
    const QString canonical = address.isNull() ? QString() : address.toString();
    if (sumOfParts(canonical) == 0) {
        clear();
        return;
    }
    QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        // Short forms such as 10.1: show the four octets the parser made of them.
        if (address.protocol() != QAbstractSocket::IPv4Protocol) {
            clear();
            return;
        }
        parts = canonical.split(QLatin1Char('.'));
    }
    for (int i = 0; i < 4; ++i)
        fields[i]->setText(parts.at(i));
}

void IpEditRow::clear()
{
    for (IpLineEdit* field : fields)
        field->clear();
}

// QWidget::setEnabled() is not virtual, so a call through a QWidget pointer skips this method and
// switches the whole row, caption included.
void IpEditRow::setEnabled(bool enabled)
{
    for (IpLineEdit* field : fields)
        field->setEnabled(enabled);
}

void IpEditRow::setDisabled(bool disabled)
{
    setEnabled(!disabled);
}
