/*
 * Turns job and link rows into Carga and Vinculo, gives link values one comparable text, and reads
 * or rewrites the payloads of a load's rows. Reading goes from a listing query through a converter
 * into a vector, and only the database calls return errors, because the column readers at the top
 * absorb missing and NULL columns. lerPayloadsValidos goes further and parses the JSON of each row
 * it keeps. corrigirRegistro works the other way: it checks that the space and the row accept a
 * change, normalizes and validates the fields, and writes at the very end, so a refusal leaves the
 * row as it was.
 */
#include "conciliacao/cargas.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "armazenamento/conciliacoes.hpp"
#include "armazenamento/jobs.hpp"
#include "catalogo/chave_natural.hpp"
#include "comum/texto.hpp"
#include "importacao/reenvio_corrigido.hpp"
#include "importacao/resultado_linha.hpp"
#include "mapeamento/sugestao.hpp"
#include "valores/normalizacao.hpp"
#include "valores/validacao.hpp"
#include "comum/numero_texto.hpp"
#include "vinculos/vinculos.hpp"

namespace {

// The order must match the enumerators of StatusConciliacao, because both conversions below cast
// between enum value and index: index 3 is "concluida" in both.
constexpr std::array<std::string_view, 5> kStatus{"rascunho", "pronta", "importando", "concluida", "erro"};

// Missing and NULL columns both come back empty, and a non-text value comes back as its JSON text,
// so the integer 12 gives "12". A caller that must tell NULL from empty has to test the column
// first.
std::string texto(const Registro& r, const char* coluna) {
    auto it = r.find(coluna);
    if (it == r.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Anything that is not a JSON integer gives 0, including NULL and the text "12", so a 0 does not
// prove that the column held one.
std::int64_t inteiro(const Registro& r, const char* coluna) {
    auto it = r.find(coluna);
    return it != r.end() && it->is_number_integer() ? it->get<std::int64_t>() : 0;
}

}  // namespace

std::string_view chaveStatusConciliacao(StatusConciliacao s) { return kStatus[static_cast<std::size_t>(s)]; }

std::optional<StatusConciliacao> statusConciliacaoDeChave(std::string_view chave) {
    for (std::size_t i = 0; i < kStatus.size(); ++i)
        if (kStatus[i] == chave) return static_cast<StatusConciliacao>(i);
    return std::nullopt;
}

Carga cargaDeRegistro(const Registro& r) {
    Carga c;
    c.jobId = inteiro(r, "id");
    c.ordem = inteiro(r, "ordem");
    c.destino = texto(r, "destino");
    c.destinoNome = texto(r, "destino_nome");
    c.arquivoNome = texto(r, "arquivo_nome");
    c.modo = texto(r, "modo");
    c.totalLinhas = inteiro(r, "total_linhas");
    // NULL has to stay nullopt: the importer accepts a load without configuration, but parses any
    // text present and refuses it unless it is a JSON object.
    if (auto it = r.find("config_json"); it != r.end() && !it->is_null()) c.configJson = texto(r, "config_json");
    c.arquivoHash = texto(r, "arquivo_hash");
    c.status = texto(r, "status");
    // The full row is kept because camposDaCargaPorVinculo reads the link-filled fields from it,
    // not from the typed members.
    c.job = r;
    return c;
}

std::vector<std::string> camposDaCargaPorVinculo(const Carga& carga) { return preenchidosPorVinculoDoJob(carga.job); }

Vinculo vinculoDeRegistro(const Registro& r) {
    Vinculo v;
    v.id = inteiro(r, "id");
    v.nome = texto(r, "nome");
    v.jobDependenteId = inteiro(r, "job_dependente_id");
    v.campoOrigem = texto(r, "campo_origem");
    v.jobReferenciaId = inteiro(r, "job_referencia_id");
    v.campoReferencia = texto(r, "campo_referencia");
    v.campoDestino = texto(r, "campo_destino");
    // A missing or NULL column reads as 0 and so gives false, although a default-built Vinculo
    // starts as true.
    v.obrigatorio = inteiro(r, "obrigatorio") != 0;
    return v;
}

Resultado<std::vector<Carga>> lerCargas(Banco& banco, std::int64_t conciliacaoId) {
    auto linhas = listarCargas(banco, conciliacaoId);
    if (!linhas) return std::unexpected(linhas.error());
    std::vector<Carga> r;
    r.reserve(linhas->size());
    for (const auto& l : *linhas) r.push_back(cargaDeRegistro(l));
    return r;
}

Resultado<std::vector<Vinculo>> lerVinculos(Banco& banco, std::int64_t conciliacaoId) {
    auto linhas = listarVinculos(banco, conciliacaoId);
    if (!linhas) return std::unexpected(linhas.error());
    std::vector<Vinculo> r;
    r.reserve(linhas->size());
    for (const auto& l : *linhas) r.push_back(vinculoDeRegistro(l));
    return r;
}

Resultado<Registro> lerConciliacao(Banco& banco, std::int64_t conciliacaoId) {
    auto r = obterConciliacao(banco, conciliacaoId);
    if (!r) return std::unexpected(r.error());
    // Two levels are unwrapped here: the outer one is a database failure, the inner one a query
    // that worked and found no row.
    if (!*r) return falha(fmt::format("Conciliação {} não encontrada.", conciliacaoId));
    return std::move(**r);
}

std::string textoValorVinculo(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    // Inteiros do JSON com todos os dígitos: um id acima de 2^53 não passa por double.
    if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
    // is_number_integer also accepts unsigned values, so the unsigned test has to come first;
    // otherwise a value above the int64 range would come out as a different number.
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    if (v.is_number()) return textoDeNumero(v.get<double>());
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_null() || v.is_discarded()) return {};
    // The replace handler swaps invalid UTF-8 for a substitute character, where the default
    // handler would throw.
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Going through text first lets types meet: the number 12 and the text "12" produce the same key.
std::string normalizarChaveVinculo(const Json& valor) { return normalizarValorLookup(textoValorVinculo(valor)); }

Resultado<PayloadsCarga> lerPayloadsValidos(Banco& banco, std::int64_t jobId) {
    auto linhas = linhasDoJob(banco, jobId);
    if (!linhas) return std::unexpected(linhas.error());
    PayloadsCarga r;
    for (auto& l : *linhas) {
        if (!l.payloadJson || l.status == StatusLinha::ignorado) continue;
        // A duplicate counts only when it names an existing record; a NULL and an empty
        // registro_id are treated alike.
        if (l.status == StatusLinha::duplicado && l.registroId.value_or("").empty()) continue;
        Json p = Json::parse(*l.payloadJson, nullptr, false);
        // With exceptions off, broken JSON parses to a discarded value, which is not an object
        // either, so this one test catches both broken text and valid JSON such as [1].
        if (!p.is_object()) {
            ++r.invalidos;
            r.linhasInvalidas.push_back(l.linha);
            continue;
        }
        r.validos.push_back(PayloadValido{l.linha, std::move(p), std::move(l.chaveDedupe)});
    }
    return r;
}

namespace {

// O texto de um valor do registro editado, com a escrita de número que ele tem.
std::string textoDoValorEditado(const Json& v, SeparadorDecimal& escrita) {
    // Reset first, so only the number branch below reports a known notation. A number is written
    // with a dot as its decimal mark, while a typed text such as "1.234" could be read either way
    // and stays a guess.
    escrita = SeparadorDecimal::Adivinhar;
    if (v.is_null()) return {};
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number()) {
        escrita = SeparadorDecimal::Ponto;
        return textoDeNumero(v.get<double>());
    }
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

Resultado<void> corrigirRegistro(Banco& banco, const Destino& destino, std::int64_t jobId, std::int64_t linha,
                                 const Json& payload) {
    if (!payload.is_object()) return falha("O registro corrigido deve ser um objeto JSON.");
    auto espaco = conciliacaoDaCarga(banco, jobId);
    if (!espaco) return std::unexpected(espaco.error());
    // A job outside any space has an empty `espaco` and skips this check.
    if (*espaco)
        if (auto alteravel = exigirConciliacaoAlteravel(banco, **espaco); !alteravel) return alteravel;
    auto existe = obterLinhaJob(banco, jobId, linha);
    if (!existe) return std::unexpected(existe.error());
    if (!*existe) return falha(fmt::format("A linha {} não existe no job {}.", linha, jobId));
    auto deVinculo = camposDosVinculosDaCarga(banco, jobId);
    if (!deVinculo) return std::unexpected(deVinculo.error());
    // Link-filled fields come from two sources, the links that exist and the fields the job
    // recorded as waiting for an id. Without the second, a waiting field that has no link yet
    // would be validated as ordinary input.
    if (*espaco) {
        auto cargas = lerCargas(banco, **espaco);
        if (!cargas) return std::unexpected(cargas.error());
        for (const auto& c : *cargas)
            if (c.jobId == jobId)
                for (auto& campo : camposDaCargaPorVinculo(c)) deVinculo->push_back(std::move(campo));
    }

    // Starting from a copy is what lets keys unknown to the destination survive; the loop touches
    // only the destination's own fields.
    Json corrigido = payload;
    // Runs parallel to destino.campos, so index i must mean the same field in both. Skipped and
    // empty fields keep an empty text, and the key calculation at the end reads this list.
    TextosLinha textos(destino.campos.size());
    std::vector<std::string> mensagens;
    for (std::size_t i = 0; i < destino.campos.size(); ++i) {
        const CampoDestino& campo = destino.campos[i];
        if (campo.auxiliar) continue;
        SeparadorDecimal escrita = SeparadorDecimal::Adivinhar;
        const auto it = corrigido.find(campo.campo);
        const bool doVinculo = std::ranges::find(*deVinculo, campo.campo) != deVinculo->end();
        if (doVinculo) {
            // O valor só casa com a referência: a propagação o troca pelo id gerado.
            if (it != corrigido.end()) {
                textos[i] = std::string(aparar(textoDoValorEditado(*it, escrita)));
                // The erase invalidates `it`, so nothing may read it afterwards; the continue
                // below ensures that.
                if (textos[i].empty()) corrigido.erase(campo.campo);
            }
            continue;
        }
        std::string texto =
            it == corrigido.end() ? std::string() : normalizarPorTipo(textoDoValorEditado(*it, escrita), campo, escrita);
        // The default comes after normalization, so it also replaces a value that normalizes to
        // nothing, and before the mandatory check, so a mandatory field with a non-empty default
        // is not reported as missing. It still passes through the validation and typing below.
        if (texto.empty() && campo.padrao) texto = textoDoPadrao(*campo.padrao);
        if (texto.empty()) {
            if (campo.obrigatorio) mensagens.push_back(campo.rotulo + " é obrigatório");
            corrigido.erase(campo.campo);
            continue;
        }
        // Messages are collected instead of returned at once, so one attempt reports problems from
        // several fields.
        for (const Problema& p : validarCampo(campo, texto))
            if (p.severidade == Severidade::erro) mensagens.push_back(p.mensagem);
        const ValorTipado tipado = tipificarValor(texto, campo);
        if (std::holds_alternative<std::monostate>(tipado)) corrigido.erase(campo.campo);
        else corrigido[campo.campo] = valorTipadoParaJson(tipado);
        textos[i] = std::move(texto);
    }
    if (!mensagens.empty()) {
        std::string junto;
        // With seven messages, the first five are joined by four separators and the other two are
        // dropped.
        for (std::size_t k = 0; k < mensagens.size() && k < 5; ++k) junto += (k ? " | " : "") + mensagens[k];
        return falha(std::move(junto));
    }
    // The key is computed from `textos`, not from the JSON, so ordinary fields enter it in normal
    // form and link fields merely trimmed.
    return atualizarPayloadLinha(banco, jobId, linha, corrigido, true,
                                 NovaChaveDedupe{calcularChaveDedupe(textos, destino, Json::object())});
}
