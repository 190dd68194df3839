// rozidurevo-cli mapear DESTINO ARQUIVO [opções de leitura] [--template NOME |
// --config-importacao ARQ] [--aprender CAMPO=COLUNA]... [--sem CAMPO]...
// [--salvar-template NOME] [--json]: abre a origem e propõe o mapeamento com
// os aliases aprendidos do banco local (ou religa o de um template, ou lê o de
// uma configuração), mostrando para cada campo a coluna, o tipo de casamento
// e a confiança. --aprender e --sem corrigem a proposta, que --salvar-template
// guarda como template.
#include <fmt/format.h>

#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "armazenamento/templates.hpp"
#include "catalogo/embutido.hpp"
#include "cli/comandos.hpp"
#include "cli/interface_pt.hpp"
#include "cli/opcoes_origem.hpp"
#include "cli/preparo_cli.hpp"
#include "comum/numero_texto.hpp"
#include "comum/texto.hpp"
#include "importacao/assistente.hpp"
#include "importacao/configuracao_regras.hpp"
#include "mapeamento/avaliacao.hpp"
#include "mapeamento/sugestao.hpp"

namespace {

// At most this many data rows, counted from the start of the grid, form the sample that the
// automatic proposal looks at; the rest of the file has no say in it.
constexpr std::size_t kLinhasAmostra = 200;

// Cabeçalho para mostrar: cabeçalhos enormes são cortados.
std::string nomeCurto(const std::string& nome, std::size_t maximo = 40) {
    if (comprimentoUtf16(nome) <= maximo) return nome;
    // The slice gives up one unit to the ellipsis, so the result never exceeds the maximum: with
    // 40, a name of 41 units becomes 39 units plus "…". The maximum must be at least 1, since the
    // subtraction is unsigned.
    return fatiarUtf16(nome, 0, maximo - 1) + "…";
}

// Turns the source of one mapping into the text of the table's second column. Positions are
// zero-based, so index 0 over a first header "Nome" reads "0 · Nome".
std::string descreverOrigem(const Mapeamento& m, const std::vector<std::string>& cab) {
    // Mappings from a template or a configuration may point at columns this file lacks, so the
    // index is checked before the header is read. With three headers, both -1 and 3 give "(fora do
    // arquivo)" instead of reading outside the vector.
    const auto cabecalho = [&](std::int64_t i) {
        return i >= 0 && static_cast<std::size_t>(i) < cab.size() ? nomeCurto(cab[static_cast<std::size_t>(i)])
                                                                    : std::string("(fora do arquivo)");
    };
    const auto& o = m.origem;
    switch (o.tipo) {
        case TipoOrigem::coluna: return fmt::format("{} · {}", o.indice, cabecalho(o.indice));
        case TipoOrigem::constante: return fmt::format("valor fixo \"{}\"", nomeCurto(o.valor));
        case TipoOrigem::concat: {
            std::string r = "juntar";
            // Each joined column keeps its own position and header: indices 0 and 2 over Nome,
            // CPF, Turma give "juntar 0·Nome 2·Turma".
            for (auto i : o.indices) r += fmt::format(" {}·{}", i, cabecalho(i));
            return r;
        }
        case TipoOrigem::fatia: return fmt::format("parte {} de {} · {}", o.parte, o.indice, cabecalho(o.indice));
        case TipoOrigem::expressao: return "fórmula " + nomeCurto(o.expressao);
        case TipoOrigem::condicional: return fmt::format("condicional ({} regra(s))", o.regras.size());
        case TipoOrigem::vazio: return "não importar";
        case TipoOrigem::desconhecido: return "origem desconhecida \"" + o.tipoDesconhecido + "\"";
    }
    // Reached only if the type holds a value outside the cases above; without it the function
    // would end with no return value.
    return "";
}

// A missing confidence is shown as "-", which keeps it apart from a real confidence of zero.
std::string confiancaTexto(const std::optional<double>& c) {
    return c ? formatarDecimalBr(*c, 3) : std::string("-");
}

// Holds the command's options and carries them out. The parser fills the fields first, then
// executar builds the mapping in an EstadoAssistente, corrects it, optionally saves it, and hands
// the final state to one of the two writers, which only read it.
struct Mapear {
    std::string destino;
    OpcoesOrigemCli opcoes;
    std::optional<std::string> nomeTemplate, configImportacao, salvarComo;
    std::vector<std::string> aprender, sem;
    bool comoJson = false;

    void executar() {
        const Catalogo& catalogo = catalogoEmbutido();
        const Destino* d = acharDestino(catalogo, destino);
        if (!d) throw FalhaOperacao(fmt::format("O destino \"{}\" não existe no catálogo.", destino));
        Banco& banco = abrirBanco();
        EstadoAssistente estado(catalogo);
        std::optional<ResultadoReligacao> religacao;
        std::vector<std::string> avisos;

        if (nomeTemplate) {
            // The name is looked up within the requested destination first, then in any
            // destination. The second lookup lets the checks below tell a template that belongs
            // elsewhere from a name that does not exist.
            auto t = ou(acharTemplatePorNome(banco, *nomeTemplate, d->chave));
            if (!t) t = ou(acharTemplatePorNome(banco, *nomeTemplate));
            if (!t) throw FalhaOperacao(fmt::format("Não há template chamado \"{}\".", *nomeTemplate));
            // This test must precede the next one: a destination gone from the catalog also
            // differs from the requested one, and the more precise message would never appear.
            if (!acharDestino(catalogo, t->destino))
                throw FalhaOperacao(fmt::format("O template \"{}\" é do destino \"{}\", que não existe mais no catálogo.",
                                                t->nome, t->destino));
            if (t->destino != d->chave)
                throw FalhaOperacao(fmt::format("O template \"{}\" é do destino \"{}\", não de \"{}\".", t->nome,
                                                t->destino, d->chave));
            // Applied only after the destination checks, and before the reading configuration is
            // built, because the template's reading options feed into it.
            const auto aplicado = aplicarTemplate(estado, *t, &banco);
            // As opções de leitura do template ficam por baixo das dadas na linha de comando.
            opcoes.leituraTemplate = estado.leituraTemplate;
            // An unreadable configuration does not stop the command. If no pending mappings
            // result, the flow further down falls through to the automatic proposal.
            if (aplicado.configIlegivel)
                avisos.push_back(fmt::format("A configuração guardada do template \"{}\" está ilegível; "
                                             "foi aplicado só o destino.", t->nome));
            if (aplicado.erroUso) avisos.push_back("Não foi possível contar o uso do template: " + *aplicado.erroUso);
        } else {
            estado.selecionarDestino(d);
        }

        const ConfigOrigem config = montarConfigOrigem(opcoes).config;
        auto grade = abrirOrigem(config);
        if (!grade) throw FalhaOperacao(grade.error().mensagem);
        estado.setConfigOrigem(config);
        // Ownership of the grid moves to the state here, so grade must not be used afterwards. The
        // sample is read through estado.origem, which is why this comes before setAmostra.
        estado.setOrigem(std::shared_ptr<GradeOrigem>(std::move(*grade)));
        estado.setAmostra(ou(estado.origem->lerBlocoMarcado(0, kLinhasAmostra)));
        const auto& cab = estado.cabecalhos();

        // Match kinds by field, filled only by the automatic proposal. A field with no entry is
        // labelled "manual" or "padrão" in the table and is left out of "casamentos" in the JSON.
        std::map<std::string, TipoCasamento> casamentos;
        // The starting point is picked in order: configuration file, pending template mappings,
        // automatic proposal. The three branches exclude each other, and the corrections below
        // apply to whichever ran.
        if (configImportacao) {
            ConfiguracaoImportacao c = lerConfiguracaoImportacao(*configImportacao);
            estado.setMapeamentos(std::move(c.mapeamentos));
            estado.setFiltros(std::move(c.filtros));
            estado.regras = c.regras;
        } else if (estado.mapeamentosPendentes) {
            // Keeping this result is what later adds the relinking warnings and the "semColuna"
            // and "porPosicao" keys; in the other branches it stays empty.
            religacao = estado.consumirPendentes();
            if (estado.mudancaLayout) avisarMudancaLayout(*estado.mudancaLayout, estado.mapeamentosTemplate);
        } else {
            const auto aprendidos = ou(carregarAliasesAprendidos(banco, d->chave));
            OpcoesSugestao o;
            // The options hold pointers, not copies, so the aliases and the state's sample must
            // outlive the call that uses them.
            o.aprendidos = &aprendidos;
            o.amostra = &estado.amostra;
            o.marcas = &estado.marcasAmostra;
            const auto sugestoes = sugerirMapeamento(cab, *d, o);
            for (const auto& s : sugestoes) casamentos[s.campo] = s.casamento;
            // The previous call gives only the match kinds; this one gives the mappings. Both
            // receive the same headers, aliases, sample and marks, and must keep doing so, or the
            // kind shown could describe a different choice from the one mapped.
            estado.setMapeamentos(mapearAutomaticamente(*d, cab, estado.amostra, aprendidos, &estado.marcasAmostra));
        }

        // Choices are applied before removals, so a field given to both options ends up unmapped,
        // although its alias has already been registered.
        for (const auto& par : aprender) aplicarEscolha(banco, estado, *d, par, casamentos);
        for (const auto& campo : sem) {
            // An unknown field is a usage error, so a mistyped name does not pass as a successful
            // removal.
            if (!acharCampo(*d, campo))
                throw ErroUso(fmt::format("--sem {}: o destino \"{}\" não tem esse campo.", campo, d->chave));
            estado.removerMapeamento(campo);
            casamentos.erase(campo);
        }

        // Fórmulas guardadas que não compilam: aviso claro, a entrada fica como está.
        const MapeamentosCompilados compilados(estado.mapeamentos, cab);
        for (const auto& e : compilados.errosDeCompilacao())
            avisos.push_back(fmt::format("A fórmula do campo \"{}\" não compila: {}", e.campo, e.mensagem));
        if (religacao)
            for (auto& a : avisosReligacao(*religacao)) avisos.push_back(std::move(a));

        std::optional<std::int64_t> idSalvo;
        // Saving comes after every correction, so the template holds the final mapping. A formula
        // that does not compile only adds a warning and does not prevent the save.
        if (salvarComo) idSalvo = ou(salvarComoTemplate(estado, banco, *salvarComo, "", std::nullopt));

        // Warnings go to stderr, leaving stdout with nothing but the JSON or the table.
        for (const auto& a : avisos) std::cerr << "Aviso: " << a << '\n';
        if (comoJson) escreverJson(estado, *d, casamentos, religacao, idSalvo);
        else escreverTexto(estado, *d, casamentos, idSalvo);
    }

    void aplicarEscolha(Banco& banco, EstadoAssistente& estado, const Destino& d, const std::string& par,
                        std::map<std::string, TipoCasamento>& casamentos) {
        // Only the first "=" splits the pair, so a header may contain others: "valor=Total=Geral"
        // gives field "valor" and column "Total=Geral". An empty field name is refused.
        const auto igual = par.find('=');
        if (igual == std::string::npos || igual == 0)
            throw FalhaOperacao(fmt::format("Use --aprender CAMPO=COLUNA (recebido: \"{}\").", par));
        const std::string campo = par.substr(0, igual), coluna = par.substr(igual + 1);
        if (!acharCampo(d, campo))
            throw FalhaOperacao(fmt::format("O destino \"{}\" não tem o campo \"{}\".", d.chave, campo));
        const auto& cab = estado.cabecalhos();
        std::optional<std::size_t> indice;
        // An exact header wins over one that matches only by chaveColuna, even when the latter
        // comes earlier; hence two passes instead of one combined test. Among equal headers the
        // first is taken.
        for (std::size_t i = 0; i < cab.size() && !indice; ++i)
            if (cab[i] == coluna) indice = i;
        for (std::size_t i = 0; i < cab.size() && !indice; ++i)
            if (chaveColuna(cab[i]) == chaveColuna(coluna)) indice = i;
        if (!indice) throw FalhaOperacao(fmt::format("O arquivo não tem a coluna \"{}\".", nomeCurto(coluna)));
        if (normalizarNome(cab[*indice]).empty())
            throw FalhaOperacao(fmt::format("A coluna \"{}\" não tem nome que possa ser aprendido.", nomeCurto(coluna)));
        // The alias stored is the header as spelled in the file, which may differ from the typed
        // text when the second pass found it.
        ou(registrarAliasAprendido(banco, d.chave, cab[*indice], campo));
        estado.escolherColuna(campo, static_cast<std::int64_t>(*indice));
        // Drops the kind from the automatic proposal, which no longer describes this field.
        casamentos.erase(campo);
    }

    void escreverJson(const EstadoAssistente& e, const Destino& d, const std::map<std::string, TipoCasamento>& casamentos,
                      const std::optional<ResultadoReligacao>& religacao, std::optional<std::int64_t> idSalvo) {
        const auto& cab = e.cabecalhos();
        Json saida = Json::object();
        saida["mapeamentos"] = paraJson(e.mapeamentos);
        const auto lidas = colunasLidas(e.mapeamentos);
        Json naoMapeadas = Json::array();
        for (std::size_t i = 0; i < cab.size(); ++i)
            if (!lidas.contains(static_cast<std::int64_t>(i))) naoMapeadas.push_back({{"indice", i}, {"nome", cab[i]}});
        saida["naoMapeadas"] = std::move(naoMapeadas);
        Json faltam = Json::array();
        for (const auto* c : obrigatoriosSemColuna(d, e.mapeamentos)) faltam.push_back(c->campo);
        saida["obrigatoriosSemColuna"] = std::move(faltam);
        Json tipos = Json::object();
        for (const auto& [campo, tipo] : casamentos) tipos[campo] = chaveTipoCasamento(tipo);
        saida["casamentos"] = std::move(tipos);
        if (religacao) {
            // These two keys exist only when template mappings were relinked, so a reader of the
            // JSON must accept their absence.
            saida["semColuna"] = religacao->camposSemColuna;
            Json porPosicao = Json::array();
            for (const auto& p : religacao->porPosicao)
                porPosicao.push_back({{"campo", p.campo}, {"tipo", chaveTipoOrigem(p.tipo)}});
            saida["porPosicao"] = std::move(porPosicao);
        }
        if (e.mudancaLayout) {
            Json parecidas = Json::array();
            for (const auto& p : e.mudancaLayout->parecidas)
                parecidas.push_back({{"doTemplate", p.doTemplate}, {"doArquivo", p.doArquivo}});
            saida["mudancaLayout"] = {{"mensagem", e.mudancaLayout->mensagem()},
                                      {"novas", e.mudancaLayout->novas},
                                      {"ausentes", e.mudancaLayout->ausentes},
                                      {"parecidas", std::move(parecidas)}};
        }
        if (idSalvo) saida["templateId"] = *idSalvo;
        // Invalid UTF-8 coming from the file is replaced in the output; the strict handler would
        // throw and no JSON would be printed.
        std::cout << saida.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    }

    void escreverTexto(const EstadoAssistente& e, const Destino& d, const std::map<std::string, TipoCasamento>& casamentos,
                       std::optional<std::int64_t> idSalvo) {
        const auto& cab = e.cabecalhos();
        std::cout << fmt::format("Destino: {} ({}) · {} coluna(s) no arquivo\n\n", d.nome, d.chave, cab.size());
        // The widths are minimums: a source longer than 44 pushes the later columns to the right.
        // The rows below must use the same widths as this heading.
        std::cout << fmt::format("{:<28} {:<44} {:<12} {}\n", "campo", "origem (posição · cabeçalho)", "casamento",
                                 "confiança");
        for (const auto& m : e.mapeamentos) {
            // May be null, because a loaded mapping can name a field the destination lacks; it is
            // tested before its default is read.
            const auto* c = acharCampo(d, m.campo);
            std::string origem = descreverOrigem(m, cab);
            if (!m.estaAtivo()) origem += " (desligado)";
            std::string casamento = "manual";
            // A recorded kind comes first. Otherwise a constant without confidence, on a field
            // that has a default, reads "padrão", and everything else stays "manual", including
            // columns loaded from a template or configuration.
            if (const auto it = casamentos.find(m.campo); it != casamentos.end())
                casamento = std::string(chaveTipoCasamento(it->second));
            else if (m.origem.tipo == TipoOrigem::constante && !m.confianca && c && c->padrao)
                casamento = "padrão";
            std::cout << fmt::format("{:<28} {:<44} {:<12} {}\n", nomeCurto(m.campo, 28), origem, casamento,
                                     confiancaTexto(m.confianca));
        }
        const auto lidas = colunasLidas(e.mapeamentos);
        std::vector<std::string> naoMapeadas;
        for (std::size_t i = 0; i < cab.size(); ++i)
            if (!lidas.contains(static_cast<std::int64_t>(i)))
                naoMapeadas.push_back(fmt::format("{} · {}", i, nomeCurto(cab[i])));
        if (!naoMapeadas.empty()) {
            std::cout << fmt::format("\nColunas não mapeadas ({}):", naoMapeadas.size());
            // With 53 unmapped columns the heading says 53, the first 50 are listed and "…" stands
            // for the rest. The JSON output lists them all.
            for (std::size_t i = 0; i < naoMapeadas.size() && i < 50; ++i) std::cout << (i ? ", " : " ") << naoMapeadas[i];
            if (naoMapeadas.size() > 50) std::cout << ", …";
            std::cout << '\n';
        }
        // Missing required fields are only reported; the command still ends normally.
        const auto faltam = obrigatoriosSemColuna(d, e.mapeamentos);
        if (!faltam.empty()) {
            std::cout << "\nObrigatórios sem coluna:";
            for (std::size_t i = 0; i < faltam.size(); ++i) std::cout << (i ? ", " : " ") << faltam[i]->campo;
            std::cout << '\n';
        }
        // Dereferencing the name relies on a successful save having set it in the state; idSalvo
        // is filled only by that save.
        if (idSalvo) std::cout << fmt::format("\nTemplate salvo: {} (id {})\n", *e.templateNome, *idSalvo);
    }
};

RegistroComando registro([](CLI::App& app) {
    // The options are bound to fields of this object and read after this function returns, so the
    // callback's copy of the shared pointer keeps it alive.
    auto m = std::make_shared<Mapear>();
    auto* c = app.add_subcommand("mapear", "Propõe de qual coluna do arquivo sai cada campo do destino");
    c->add_option("destino", m->destino, "Chave do destino (ex.: formandos)")->required();
    adicionarOpcoesOrigem(*c, m->opcoes);
    auto* t = c->add_option("--template", m->nomeTemplate,
                            "Aplica o template com este nome em vez da proposta automática");
    // Giving this together with --template is rejected during parsing, so executar never has to
    // merge the two.
    c->add_option("--config-importacao", m->configImportacao,
                  "Parte da configuração de importação deste arquivo JSON (mapeamentos, filtros, regras)")
        ->excludes(t);
    c->add_option("--salvar-template", m->salvarComo, "Guarda o mapeamento (com as opções de leitura) como template");
    c->add_option("--aprender", m->aprender, "Escolha manual CAMPO=COLUNA (cabeçalho), lembrada para o próximo arquivo");
    c->add_option("--sem", m->sem, "Tira o campo do mapeamento (não importar); pode repetir");
    c->add_flag("--json", m->comoJson, "Saída em JSON");
    c->callback([m] { m->executar(); });
});

}  // namespace
