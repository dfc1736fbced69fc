/*
 * Hands the parent to QObject and empties the seven texts without emitting change signals.
 */
#include "Produto.h"

Produto::Produto(QObject* parent) : QObject(parent) {}

Produto::~Produto() = default;

void Produto::clear()
{
    codigo.clear();
    descricao.clear();
    varejo.clear();
    atacado.clear();
    pesoqtd.clear();
    ncm.clear();
    origem.clear();
    precoBalanca.clear();
}
