/*
 * Maps style indexes to compiled number formats and uses them to produce displayed text. Styles
 * are numbered by order of addition and hold plain pointers to formats owned by compilados_ or
 * substituidos_.
 */
#include "origem/planilha/estilos.hpp"

#include "origem/planilha/formato_geral.hpp"

namespace planilha {

void Estilos::definirFormato(int id, std::string_view codigo) {
    codigos_[id] = std::string(codigo);
    if (auto it = compilados_.find(id); it != compilados_.end()) {
        // Moving the unique_ptr keeps the object at its address, so existing styles stay valid;
        // the next formatoPorId compiles the new code.
        substituidos_.push_back(std::move(it->second));
        compilados_.erase(it);
    }
}

const FormatoNumero* Estilos::formatoPorId(int id) {
    if (auto it = compilados_.find(id); it != compilados_.end()) return it->second.get();
    std::string codigo;
    // The workbook's own code wins over the built-in one, and an empty result becomes General.
    if (auto it = codigos_.find(id); it != codigos_.end()) codigo = it->second;
    else codigo = std::string(formatoEmbutido(id));
    if (codigo.empty()) codigo = "General";
    auto& f = compilados_[id];
    f = std::make_unique<FormatoNumero>(codigo);
    return f.get();
}

void Estilos::adicionarEstilo(int numFmtId) { porEstilo_.push_back(formatoPorId(numFmtId)); }

std::pair<std::string, bool> Estilos::exibir(const FormatoNumero* f, double v) const {
    if (!f || f->ehGeral()) return {textoGeral(v), false};
    // Uma data sai em ISO, que nenhuma leitura confunde (o "m/d/yy" dos formatos
    // embutidos seria lido dia primeiro); hora e tempo decorrido saem como mostrados.
    if (f->mostraDia())
        if (std::string iso = textoDataIso(v, data1904_); !iso.empty()) return {std::move(iso), true};
    // Also reached by a day format when textoDataIso returns an empty text.
    return {f->numero(v, data1904_), f->ehData()};
}

std::pair<std::string, bool> Estilos::exibir(std::uint32_t estilo, double v) const {
    return exibir(formato(estilo), v);
}

}  // namespace planilha
