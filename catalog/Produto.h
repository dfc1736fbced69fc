/*
 * Holds one product as public fields that are Qt properties too, so C++ code touches the fields
 * directly while property access by name reaches the same storage. Such a read takes the member
 * itself and such a write goes through the setter, which assigns without comparing or converting.
 * The price texts therefore stay exactly as given, and ProdutoModel and its proxy interpret them
 * only for display and sorting.
 */
#pragma once

#include <QObject>
#include <QString>

// One catalogue product. Prices travel as display texts (1.234,56); the catalogue
// converts them to and from the stored cents.
class Produto : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int id MEMBER id WRITE setId NOTIFY idChanged)
    Q_PROPERTY(QString codigo MEMBER codigo WRITE setCodigo NOTIFY codigoChanged)
    Q_PROPERTY(QString descricao MEMBER descricao WRITE setDescricao NOTIFY descricaoChanged)
    Q_PROPERTY(QString varejo MEMBER varejo WRITE setVarejo NOTIFY varejoChanged)
    Q_PROPERTY(QString atacado MEMBER atacado WRITE setAtacado NOTIFY atacadoChanged)
    Q_PROPERTY(QString pesoqtd MEMBER pesoqtd WRITE setPesoqtd NOTIFY pesoqtdChanged)
    Q_PROPERTY(QString ncm MEMBER ncm WRITE setNcm NOTIFY ncmChanged)
    Q_PROPERTY(
        QString precoBalanca MEMBER precoBalanca WRITE setPrecoBalanca NOTIFY precoBalacaChanged)
    Q_PROPERTY(QString origem MEMBER origem WRITE setOrigem NOTIFY origemChanged)
    Q_PROPERTY(bool isBalanca MEMBER isBalanca WRITE setIsBalanca NOTIFY isBalancaChanged)
    Q_PROPERTY(QString precoCodBarra MEMBER precoCodBarra WRITE setPrecoCodBarra NOTIFY
                   precoCodBarraChanged)

public:
    explicit Produto(QObject* parent = nullptr);
    ~Produto() override;

    // ProdutoModel finds rows to replace or remove by this value; nothing in this class keeps it
    // unique.
    int id = 0;
    QString codigo;
    QString descricao;
    QString varejo;
    QString atacado;
    // Stays a text, but the proxy sorts it by its numeric value.
    QString ncm;
    // ProdutoModel shows 0, an empty text or a non-number as Nacional and any other integer as
    // Importado.
    QString origem;
    QString pesoqtd;
    QString precoBalanca;
    bool isBalanca = false;
    QString precoCodBarra;

    // The writers only assign: nothing in the program listens to the change signals.
    void setId(int value) { id = value; }
    void setCodigo(const QString& value) { codigo = value; }
    void setDescricao(const QString& value) { descricao = value; }
    void setVarejo(const QString& value) { varejo = value; }
    void setAtacado(const QString& value) { atacado = value; }
    void setPesoqtd(const QString& value) { pesoqtd = value; }
    void setNcm(const QString& value) { ncm = value; }
    void setPrecoBalanca(const QString& value) { precoBalanca = value; }
    void setOrigem(const QString& value) { origem = value; }
    void setIsBalanca(bool value) { isBalanca = value; }
    void setPrecoCodBarra(const QString& value) { precoCodBarra = value; }

signals:
    void idChanged();
    void codigoChanged();
    void descricaoChanged();
    void varejoChanged();
    void atacadoChanged();
    void ncmChanged();
    void origemChanged();
    void isBalancaChanged();
    void pesoqtdChanged();
    void precoCodBarraChanged();
    // The NOTIFY clause of precoBalanca uses this exact spelling, so a rename has to change both
    // places.
    void precoBalacaChanged();

public slots:
    // Empties the texts; keeps id, isBalanca and precoCodBarra.
    void clear();
};
