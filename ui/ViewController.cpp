/*
 * Turns requests from widgets into calls on the two controllers, and the controllers' reports into
 * signals that widgets can listen to. The start signals of dbController pass through
 * progressDialog() and leave as showProgressDialog, its finish signals leave as
 * hideProgressDialog, and an import error becomes a message. Editing and adding a product both end
 * in showAddProduct, sent after the form has been told to fill or clear itself. Filtering and
 * editing share one proxy model, so row numbers follow the current filter.
 */
#include "ViewController.h"

#include "Produto.h"
#include "ProdutoModel.h"
#include "ProdutoSortFilterProxyModel.h"
#include "TerminaisModel.h"

ViewController::ViewController(QObject* parent)
    : ViewController(TerminalLinkApi::instance(), parent)
{
}

ViewController::ViewController(const TerminalLinkApi& linkApi, QObject* parent)
    : QObject(parent), zuvController(linkApi)
{
    // Page values also travel through queued connections and signal spies.
    qRegisterMetaType<ViewController::Tela>("ViewController::Tela");
    connect(&dbController, &DbController::deleteStarted, this, &ViewController::deleteStarted);
    connect(&dbController, &DbController::importStarted, this, &ViewController::importStarted);
    connect(&dbController, &DbController::deleteFinished, this,
            &ViewController::hideProgressDialog);
    connect(&dbController, &DbController::importFinished, this,
            &ViewController::hideProgressDialog);
    connect(&dbController, &DbController::importError, this,
            [this](QString error) { showMessage(error); });
}

ViewController::~ViewController() = default;

void ViewController::followTerminalList(TerminaisModel* model)
{
    // With this as the context object the connection ends when either side is destroyed, so the
    // lambda cannot run on a dead hub.
    connect(model, &TerminaisModel::terminalPageWanted, this, [this] { emit show(Terminais); });
}

void ViewController::showMessage(QString text, bool hasCancel)
{
    emit openDialog(text, hasCancel);
}

void ViewController::openPage(ViewController::Tela tela)
{
    // Test is dropped here; other values go on to show, even one outside the list.
    if (tela == Test)
        return;
    emit show(tela);
}

void ViewController::terminalRemovido(QString ip)
{
    dbController.deleteTerminalByIp(ip);
    zuvController.terminalRemovidoPeloUsuario(ip);
}

void ViewController::editProduct(int row)
{
    ProdutoSortFilterProxyModel* proxy = dbController.getProxyModel();
    // The row counts as the proxy presents it, so the id must be read through the proxy and not
    // from the source model.
    const int id = proxy->data(proxy->index(row, ProdutoModel::IdColumn)).toInt();
    Produto* produto = dbController.getProduct(id);
    // The row's product may be gone meanwhile; the form then stays closed.
    if (!produto)
        return;
    emit fillProductForm(produto->id, produto->codigo, produto->descricao, produto->varejo,
                         produto->atacado, produto->pesoqtd, produto->ncm, produto->origem);
    emit showAddProduct();
    // The product belongs to this method and may go only now, since the fill signal above takes
    // its arguments from it.
    delete produto;
}

void ViewController::addProduct()
{
    emit clearProduct();
    emit showAddProduct();
}

void ViewController::doFilter(QString filterText, int column)
{
    ProdutoSortFilterProxyModel* proxy = dbController.getProxyModel();
    proxy->setSortColumn(column);
    proxy->setFilterFixedString(filterText);
}

void ViewController::deleteStarted()
{
    progressDialog(QStringLiteral("Deletando produtos..."));
}

void ViewController::importStarted()
{
    progressDialog(QStringLiteral("Executando importação..."));
}

void ViewController::progressDialog(QString title)
{
    emit showProgressDialog(title);
}
