/*
 * Asks the server which keys of a simulation already exist and, where the rules allow updates,
 * what those updates would change in the sampled records. The flow narrows step by step: a
 * destination check, a lookup of keys, a fetch of current values for the sample rows found, then
 * compararRegistro per row and resumirMudancas over the results. Each step can end the work early
 * with a valid partial result, while a failed request returns its error and discards what was
 * gathered.
 */
#include "importacao/conferencia_servidor.hpp"

#include "importacao/consulta_existentes.hpp"

bool permiteConferirExistentes(const Destino& destino) {
    return destino.endpoints.buscar && !destino.chavesNaturais.empty();
}

std::string mensagemFalhaComparacao(const std::string& mensagem) {
    return "Não foi possível comparar com o sistema: " + mensagem;
}

Resultado<ConferenciaServidor> conferirSimulacaoNoServidor(const ClienteApi& cliente, const Destino& destino,
                                                          const RegrasImportacao& regras, const Simulacao& simulacao,
                                                          std::stop_token cancelar) {
    ConferenciaServidor r;
    if (!permiteConferirExistentes(destino)) {
        r.aviso = std::string(kSemConsultaExistentes);
        return r;
    }
    // Como numa execução: um bloco que falha é erro, não "nenhum existe".
    OpcoesConsulta consulta;
    consulta.modo = ModoConsulta::execucao;
    // The same options object serves both requests below, so one stop token covers the key lookup
    // and the value fetch.
    consulta.cancelar = cancelar;
    auto existentes = buscarExistentes(cliente, destino, simulacao.chavesDedupe, consulta);
    if (!existentes) return std::unexpected(existentes.error());
    r.conferido = true;
    r.existentes = static_cast<std::int64_t>(existentes->size());
    // Plain creation that ignores duplicates changes no stored record, so there is nothing to
    // compare and comparados stays nullopt. Creation with aoDuplicar set to atualizar does
    // compare, as do upsert and atualizar whatever aoDuplicar says.
    const bool compara =
        destino.endpoints.valores && (regras.modo != ModoImportacao::criar || regras.aoDuplicar == AoDuplicar::atualizar);
    if (!compara) return r;
    // achadas and ids grow together, so index i refers to the same row in both. The pointers aim
    // into simulacao, which must stay unchanged until the comparison loop ends.
    std::vector<const AmostraComparacao*> achadas;
    std::vector<std::string> ids, campos;
    for (const auto& a : simulacao.amostraComparacao)
        if (auto it = existentes->find(a.chaveDedupe); it != existentes->end()) {
            achadas.push_back(&a);
            ids.push_back(it->second);
        }
    // Set before the early return so that 0 means the sample had no existing record, which differs
    // from nullopt.
    r.comparados = static_cast<std::int64_t>(achadas.size());
    if (achadas.empty()) return r;
    for (const auto& c : destino.campos)
        if (!c.auxiliar) campos.push_back(c.campo);
    auto valores = buscarValoresAtuais(cliente, destino, ids, campos, consulta);
    if (!valores) return std::unexpected(valores.error());
    std::vector<ComparacaoRegistro> comparacoes;
    const Json vazio = Json::object();
    // Todo campo que a atualização poderia gravar entra na lista, marcado ou
    // não em "Grava": quem mostra marca cada um (gravaNaAtualizacao), e um
    // campo desmarcado continua ali para ser marcado de novo.
    const OpcoesComparacao opcoes{std::nullopt, regras.naoSobrescreverComVazio, {}};
    for (std::size_t i = 0; i < achadas.size(); ++i) {
        // A record the server sent no values for is compared with an empty object: each field is
        // skipped and no change is reported, yet it still counts in comparados. Testing contains
        // first means the lookup finds an existing entry.
        const Json* guardados = valores->contains(ids[i]) ? &(*valores)[ids[i]] : &vazio;
        comparacoes.push_back(compararRegistro(achadas[i]->numeroLinha, ids[i], achadas[i]->payload, *guardados,
                                               destino, opcoes));
    }
    for (const auto& c : comparacoes)
        if (!c.mudancas.empty()) ++r.mudariam;
    r.mudancas = resumirMudancas(comparacoes);
    return r;
}
