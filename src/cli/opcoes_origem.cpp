#include "cli/opcoes_origem.hpp"

#include <fstream>
#include <sstream>

#include "comum/erro.hpp"
#include "nativo/arquivos.hpp"
#include "origem/deteccao.hpp"

void adicionarOpcoesOrigem(CLI::App& c, OpcoesOrigemCli& o) {
    c.add_option("arquivo", o.arquivo, "Arquivo de origem")->required();
    c.add_option("--formato", o.formato, "csv, txt_delimitado, txt_posicional, planilha, json ou jsonl");
    c.add_option("--encoding", o.encoding, "Rótulo de codificação (utf-8, windows-1252, …)");
    c.add_option("--delimitador", o.delimitador, "Delimitador de campos (ou auto)");
    c.add_option("--cabecalho", o.cabecalho, "Linha do cabeçalho (1-based; 0 = sem cabeçalho)");
    c.add_option("--pular-apos", o.pularApos, "Linhas puladas logo após o cabeçalho");
    c.add_option("--pular-fim", o.pularFim, "Linhas descartadas no fim");
    c.add_flag("--manter-vazias", o.manterVazias, "Mantém as linhas em branco");
    c.add_option("--caminho-array", o.caminhoArray, "Caminho do array de registros no JSON");
    c.add_option("--aba", o.aba, "Aba da planilha (padrão: a primeira)");
    c.add_option("--intervalo", o.intervalo, "Intervalo de células da planilha (ex.: A1:AZ9999)");
    c.add_option("--config", o.config, "ConfigOrigem em JSON (texto ou caminho de arquivo)");
}

namespace {

Json lerConfigJson(const std::string& valor) {
    std::string texto = valor;
    auto primeiro = valor.find_first_not_of(" \t\r\n");
    if (primeiro == std::string::npos || valor[primeiro] != '{') {
        std::ifstream f(valor, std::ios::binary);
        if (!f) throw FalhaOperacao("Não foi possível ler a configuração: " + valor);
        std::ostringstream s;
        s << f.rdbuf();
        texto = s.str();
    }
    try {
        auto j = Json::parse(texto);
        if (!j.is_object()) throw FalhaOperacao("--config deve ser um objeto JSON.");
        return j;
    } catch (const Json::exception& e) {  // sintaxe ou número além do double (1e400)
        throw FalhaOperacao(std::string("--config: JSON inválido: ") + e.what());
    }
}

void aplicarExplicitas(ConfigOrigem& c, const OpcoesOrigemCli& o) {
    if (o.formato) c.formato = o.formato;
    if (o.encoding) c.encoding = o.encoding;
    if (o.delimitador) c.delimitador = *o.delimitador == "\\t" ? std::string("\t") : *o.delimitador;
    if (o.cabecalho) c.linhaCabecalho = o.cabecalho;
    if (o.pularApos) c.pularApos = o.pularApos;
    if (o.pularFim) c.pularFim = o.pularFim;
    if (o.manterVazias) c.ignorarVazias = false;
    if (o.caminhoArray) c.caminhoArray = o.caminhoArray;
    if (o.aba) c.aba = o.aba;
    if (o.intervalo) c.intervalo = o.intervalo;
}

}  // namespace

ConfigOrigem montarConfigOrigem(const OpcoesOrigemCli& o, std::optional<std::uint64_t> tamanho) {
    if (!tamanho) {
        auto fatos = arquivoInfo(o.arquivo);
        if (!fatos) throw FalhaOperacao(fatos.error().mensagem);
        tamanho = fatos->tamanho;
    }
    ConfigOrigem c = configInicial(o.arquivo, static_cast<std::int64_t>(*tamanho));
    std::optional<ConfigOrigem> doArquivo;
    if (o.config) doArquivo = configOrigemDeJson(lerConfigJson(*o.config));
    if (doArquivo && doArquivo->formato) c.formato = doArquivo->formato;
    aplicarExplicitas(c, o);
    auto detectado = detectarConfiguracao(c);
    if (!detectado) throw FalhaOperacao(detectado.error().mensagem);
    mesclarConfig(c, *detectado);
    if (doArquivo) mesclarConfig(c, *doArquivo);
    aplicarExplicitas(c, o);
    return c;
}
