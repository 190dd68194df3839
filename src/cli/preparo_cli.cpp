#include "cli/preparo_cli.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "api/cliente_api.hpp"
#include "api/turmas.hpp"
#include "armazenamento/banco.hpp"
#include "catalogo/embutido.hpp"
#include "cli/comandos.hpp"
#include "cli/interface_pt.hpp"
#include "mapeamento/religar.hpp"
#include "mapeamento/sugestao.hpp"

ConfiguracaoImportacao lerConfiguracaoImportacao(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) throw FalhaOperacao("Não foi possível ler a configuração de importação: " + caminho);
    std::ostringstream s;
    s << f.rdbuf();
    Json j = Json::parse(s.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        throw FalhaOperacao("A configuração de importação em " + caminho + " não é um objeto JSON válido.");
    return configuracaoDeJson(j);
}

void conferirTurmaCli(OpcoesPreparoCli& o) {
    if (!o.turma) return;
    const auto turmas = ou(listarTurmas(clienteApi()));
    if (const Turma* t = acharTurma(turmas, *o.turma)) {
        o.turma = std::to_string(t->id);
        o.turmaNome = t->nome;
        return;
    }
    std::string lista;
    for (const auto& t : turmas) lista += fmt::format("\n  {}  {}", t.id, rotuloTurma(t));
    throw ErroUso(turmas.empty()
                      ? fmt::format("--turma {}: o servidor não lista nenhuma turma neste tenant.", *o.turma)
                      : fmt::format("--turma {}: o servidor não tem essa turma. Use o id ou o nome de uma destas:{}",
                                    *o.turma, lista));
}

void adicionarOpcoesPreparo(CLI::App& c, OpcoesPreparoCli& o) {
    c.add_option("destino", o.destino, "Chave do destino (ex.: formandos)")->required();
    adicionarOpcoesOrigem(c, o.origem);
    auto* t = c.add_option("--template", o.templateNome, "Nome de um template salvo do destino");
    c.add_option("--config-importacao", o.configImportacao,
                 "Arquivo JSON com a configuração de importação (mapeamentos, filtros, regras)")
        ->excludes(t);
    c.add_option("--turma", o.turma,
                 "Turma dos registros (destinos ligados a uma turma): o id ou o nome, como em rozidurevo-cli turmas");
}

PreparoCli montarPreparoCli(const OpcoesPreparoCli& o, bool contarUsoTemplate) {
    PedidoPreparo pedido;
    pedido.destino = o.destino;
    pedido.templateNome = o.templateNome;
    if (o.configImportacao) pedido.configuracao = lerConfiguracaoImportacao(*o.configImportacao);
    pedido.turmaId = o.turma;
    pedido.turmaNome = o.turmaNome;
    pedido.contarUsoTemplate = contarUsoTemplate;
    // As opções de leitura do template ficam por baixo das dadas na linha de comando.
    pedido.leitura = [&o](const std::optional<ConfigOrigem>& doTemplate) -> Resultado<ConfigOrigem> {
        OpcoesOrigemCli origem = o.origem;
        origem.leituraTemplate = doTemplate;
        return montarConfigOrigem(origem).config;
    };
    PreparoCli p = ou(prepararImportacao(abrirBanco(), catalogoEmbutido(), pedido));
    avisarAbaLida(p.configOrigem, p.grade->info());
    if (p.mudancaLayout) avisarMudancaLayout(*p.mudancaLayout, p.mapeamentosTemplate);
    for (const auto& a : p.avisos) std::cerr << "Aviso: " << a << '\n';
    return p;
}

void OpcoesEnvioCli::aplicar(RegrasImportacao& r) const {
    if (modo) r.modo = *modoDeChave(*modo);
    if (politica) r.politicaErro = *politicaErroDeChave(*politica);
    if (paralelismo) r.paralelismo = prenderParalelismo(*paralelismo);
    if (lote) {
        r.usarLote = *lote > 1;
        if (r.usarLote) r.tamanhoLote = prenderTamanhoLote(*lote);
    }
}

void adicionarOpcoesEnvio(CLI::App& c, OpcoesEnvioCli& o) {
    c.add_option("--modo", o.modo, "criar, upsert ou atualizar (padrão: o do template, ou criar)")
        ->check(valoresValidos({"criar", "upsert", "atualizar"}));
    c.add_option("--paralelismo", o.paralelismo, "Requisições ao mesmo tempo (1 a 8)")->check(inteiroEntre(1, 8));
    c.add_option("--lote", o.lote, "Registros por requisição (1 = um a um; 10 a 500 em lote)")
        ->check(inteiroEntre(1, 500));
    c.add_option("--politica", o.politica, "Com erros: continuar, parar_apos_n ou parar_primeiro")
        ->check(valoresValidos({"continuar", "parar_apos_n", "parar_primeiro"}));
}

void avisarMudancaLayout(const MudancaLayout& mudanca, const std::vector<Mapeamento>& salvos) {
    if (mudanca.vazia()) return;
    std::cerr << "Aviso: " << mudanca.mensagem() << '\n';
    for (const auto& p : mudanca.parecidas) {
        std::vector<std::string> campos;
        for (const auto& m : salvos)
            if (m.nomeColuna && chaveColuna(*m.nomeColuna) == chaveColuna(p.doTemplate)) campos.push_back(m.campo);
        if (campos.empty()) continue;
        std::string aprender;
        for (const auto& c : campos) aprender += fmt::format(" --aprender \"{}={}\"", c, p.doArquivo);
        std::cerr << fmt::format("  Para ler \"{}\" no lugar de \"{}\": rozidurevo-cli mapear …{}\n", p.doArquivo,
                                 p.doTemplate, aprender);
    }
}
