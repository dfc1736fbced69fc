/*
 * Edits the settings of the automatic import and applies them to the running program. load() fills
 * the four rows from the store; save() writes them back, reports the result and, only if all
 * writes succeeded, switches import and deletion in dbController. The stored settings and the
 * running controller therefore change together on a successful save.
 */
#include "SistemaConfig.h"

#include "Config.h"
#include "ViewController.h"
#include "rows/ConfigForm.h"
#include "widgets/Button.h"

SistemaConfig::SistemaConfig(ViewController* viewController, QWidget* parent)
    : CustomWidget(parent), importacaoAutomatica("Importação automática"),
      exclusaoAutomatica("Excluir o arquivo após importação"), intervalo("Intervalo (minutos)"),
      caminho("Caminho do arquivo"), viewController(viewController)
{
    setStyleSheet("SistemaConfig{background-color:\"#BECBF8\";}");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The rows are members and not heap objects. They are destroyed before the QWidget base of
    // this page and leave their parent on the way, so Qt does not delete them a second time.
    auto* form = new ConfigForm({&importacaoAutomatica, &exclusaoAutomatica, &caminho, &intervalo});
    setLayout(form);

    connect(form->saveButton(), &Button::clicked, this, &SistemaConfig::save);
    load();
}

SistemaConfig::~SistemaConfig() = default;

void SistemaConfig::load()
{
    Config* config = Config::instance();
    importacaoAutomatica.setText(config->sistema("importacao_automatica"));
    exclusaoAutomatica.setText(config->sistema("exclusao_automatica"));
    caminho.setText(config->sistema("importacao_automatica_dir"));
    intervalo.setText(config->sistema("importacao_automatica_intervalo"));
}

void SistemaConfig::save()
{
    Config* config = Config::instance();
    bool saved = true;
    // The check boxes are stored as their own text, the same text that is compared with "1"
    // further down.
    saved &= config->setSistema("importacao_automatica", importacaoAutomatica.text());
    saved &= config->setSistema("exclusao_automatica", exclusaoAutomatica.text());
    saved &= config->setSistema("importacao_automatica_dir", caminho.text());
    saved &= config->setSistema("importacao_automatica_intervalo", intervalo.text());
    emit viewController->openDialog(ConfigForm::saveMessage(saved), false);
    if (!saved)
        return; // the store kept its former values: the import runs on as it was
    // The controller reads interval and path from the store when switched on,
    // so the keys above are written first.
    viewController->dbController.enableAutoImport(importacaoAutomatica.text() == "1");
    // As for the import, "1" switches deletion on and any other text switches it off.
    viewController->dbController.enableAutoDelete(exclusaoAutomatica.text() == "1");
}
