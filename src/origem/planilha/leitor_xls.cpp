// XLS (BIFF8 no contêiner OLE): leitor de registros ainda não escrito; o arquivo
// é reconhecido e recusado com mensagem clara. Aqui também os textos de erro.
#include "comum/erro.hpp"
#include "origem/planilha/leitor.hpp"

namespace planilha {
std::unique_ptr<LeitorPasta> abrirXls(std::span<const unsigned char>) { throw FalhaOperacao("Planilhas XLS (Excel 97-2003) ainda não são suportadas. Salve o arquivo como XLSX e tente de novo."); }
std::string_view textoErro(unsigned codigo) {
    switch (codigo) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#ERR!";
    }
}
}  // namespace planilha
