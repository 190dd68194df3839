// `rozidurevo-cli valores --tipo TIPO [--tratativas JSON] [--destino D --campo C]`:
// lê um valor por linha da entrada padrão e escreve uma linha JSON por valor
// com o texto depois da cadeia de tratativas, o texto normal do tipo, o valor
// tipado do payload e os problemas da validação. Serve para limpar uma coluna
// de CPFs ou datas num script e para exercitar as regras em entradas grandes.
// Tipo, destino, campo ou cadeia inválidos: mensagem em stderr, saída 1.
#include <iostream>
#include <string>

#include "catalogo/embutido.hpp"
#include "cli/comandos.hpp"
#include "valores/normalizacao.hpp"
#include "valores/tratativas.hpp"
#include "valores/validacao.hpp"

namespace {

struct OpcoesValores {
    std::string tipo;
    std::string tratativas;
    std::string destino;
    std::string campo;
};

bool falhar(const std::string& mensagem) {
    std::cerr << mensagem << '\n';
    codigoSaidaCli() = 1;
    return false;
}

bool montarCampo(const OpcoesValores& o, CampoDestino& campo) {
    if (!o.destino.empty() || !o.campo.empty()) {
        if (o.destino.empty() || o.campo.empty()) return falhar("Use --destino e --campo juntos.");
        const Destino* d = acharDestino(catalogoEmbutido(), o.destino);
        if (!d) return falhar("Destino não encontrado: " + o.destino);
        const CampoDestino* c = acharCampo(*d, o.campo);
        if (!c) return falhar("Campo não encontrado em " + o.destino + ": " + o.campo);
        campo = *c;
        return true;
    }
    const auto tipo = tipoDeChave(o.tipo);
    if (!tipo) return falhar("Tipo de campo desconhecido: " + o.tipo);
    campo = campoOpcional("valor", "Valor", *tipo, {"valor"});
    return true;
}

bool montarCadeia(const std::string& texto, std::vector<Tratativa>& cadeia) {
    if (texto.empty()) return true;
    const Json j = Json::parse(texto, nullptr, false);
    if (j.is_discarded() || !j.is_array())
        return falhar("--tratativas deve ser uma lista JSON de passos, como [{\"tipo\":\"trim\"}].");
    for (const Json& passo : j) {
        Tratativa t = tratativaDeJson(passo);
        if (!acharTratativa(t.tipo)) return falhar("Tratativa desconhecida: " + t.tipo);
        cadeia.push_back(std::move(t));
    }
    return true;
}

void executar(const OpcoesValores& o) {
    CampoDestino campo;
    std::vector<Tratativa> passos;
    if (!montarCampo(o, campo) || !montarCadeia(o.tratativas, passos)) return;
    const CadeiaTratativas cadeia(passos);
    std::ios::sync_with_stdio(false);
    std::string linha;
    while (std::getline(std::cin, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        const std::string tratado = cadeia.aplicar(linha);
        const std::string normal = normalizarPorTipo(tratado, campo);
        Json problemas = Json::array();
        for (const Problema& p : validarCampo(campo, normal)) problemas.push_back(paraJson(p));
        const Json saida = {{"entrada", linha},
                            {"tratado", tratado},
                            {"normal", normal},
                            {"valor", valorTipadoParaJson(tipificarValor(normal, campo))},
                            {"problemas", std::move(problemas)}};
        std::cout << saida.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    }
}

const RegistroComando registro([](CLI::App& app) {
    auto opcoes = std::make_shared<OpcoesValores>();
    opcoes->tipo = "texto";
    auto* cmd = app.add_subcommand("valores", "Trata, normaliza, tipifica e valida um valor por linha da entrada");
    cmd->add_option("--tipo", opcoes->tipo, "Tipo do campo (cpf, data, moeda...); padrão texto");
    cmd->add_option("--tratativas", opcoes->tratativas, "Cadeia de tratativas em JSON, aplicada antes da normalização");
    cmd->add_option("--destino", opcoes->destino, "Destino do catálogo (com --campo)");
    cmd->add_option("--campo", opcoes->campo, "Campo do destino, cujas regras valem no lugar de --tipo");
    cmd->callback([opcoes] { executar(*opcoes); });
});

}  // namespace
