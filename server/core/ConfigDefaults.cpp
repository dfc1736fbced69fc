/*
 * Holds the built-in text for each key of config.ini, one table per group. Config::loadGroup takes
 * the key names and their order from a table and uses an entry's text only when the file lacks
 * that key. Config's setters refuse a key that its group's table does not name, so a new setting
 * has to be added here first.
 */
#include "ConfigDefaults.h"

// The key "senha", here and in database(), must keep its name: Config::isPasswordKey matches it by
// text, and under another name the password would be written unencrypted.
const ConfigDefaults::Defaults& ConfigDefaults::zuv()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const Defaults defaults = {
        {"ip_servidor", "127.0.0.1"},
        {"ip_zuv", "0.0.0.0"},
        {"gateway", "192.168.1.1"},
        {"netmask", "255.255.255.0"},
        {"pub_linha1", ""},
        {"pub_linha2", ""},
        {"pub_linha3", ""},
        {"pub_linha4", ""},
        {"pub_linha5", ""},
        {"pub_linha6", ""},
        {"pub_linha7", ""},
        {"pub_linha8", ""},
        {"tempo_exibicao", "5"},
        {"contraste", "50"},
        {"quieto", "1"},
        {"interface", "0"},
        {"ssid", ""},
        {"seguranca", ""},
        {"senha", ""},
    };
    return defaults;
}

const ConfigDefaults::Defaults& ConfigDefaults::balanca()
{
    static const Defaults defaults = {
        {"bandeira", "2"},
        {"formato_balanca", "BCCCCCCKKKKKD"},
        {"custom_exibir_balanca", "true"},
        {"custom_balanca1", "[nome]"},
        {"custom_balanca2", "[preco_balanca]"},
        {"custom_balanca3", ""},
        {"custom_balanca4", ""},
    };
    return defaults;
}

const ConfigDefaults::Defaults& ConfigDefaults::database()
{
    static const Defaults defaults = {
        {"modo_db", "interno"},
        {"tipo", "SQLITE"},
        {"login", ""},
        {"senha", ""},
        {"endereco", "127.0.0.1"},
        {"porta", "6000"},
        {"nome_tabela_produto", "produto"},
        {"nome_id", "id"},
        {"nome_codigo", "codigo"},
        {"nome_descricao", "descricao"},
        {"nome_preco_varejo", "preco_varejo"},
        {"nome_preco_atacado", "preco_atacado"},
        {"nome_preco_balanca", "preco_balanca"},
        {"nome_pesoqtd", "pesoqtd"},
        {"nome_ncm", "ncm"},
        {"nome_origem", "origem"},
        {"nome_tabela_ibptax", "ibptax"},
        {"nome_ibptax_codigo", "codigo"},
        {"nome_ibptax_aliqnac", "aliqnac"},
        {"nome_ibptax_aliqimp", "aliqimp"},
    };
    return defaults;
}

const ConfigDefaults::Defaults& ConfigDefaults::customDisplay()
{
    // A default replaces only an absent key: a line "custom_linha1=" in the file gives an empty
    // text, not "[nome]".
    static const Defaults defaults = {
        {"custom_linha1", "[nome]"},         {"custom_linha2", "[preco_atacado]"},
        {"custom_linha3", "[preco_varejo]"}, {"custom_linha4", ""},
        {"custom_exibir_sem_valor", "true"},
    };
    return defaults;
}

const ConfigDefaults::Defaults& ConfigDefaults::sistema()
{
    static const Defaults defaults = {
        {"exclusao_automatica", "1"},
        {"importacao_automatica", "0"},
        {"importacao_automatica_dir", "c:/import/import.csv"},
        {"importacao_automatica_intervalo", "3600"},
    };
    return defaults;
}
