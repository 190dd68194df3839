#pragma once
// Estilos de célula reduzidos ao que o texto exibido precisa: o formato de número
// de cada estilo (índice XF), com os formatos compilados uma vez por pasta.
// Um formato compilado vive tanto quanto o Estilos: redefinir um número de formato
// (um <numFmt> depois de <cellXfs>, um BrtFmt depois dos BrtXF, um embutido
// reescrito) vale para os estilos acrescentados depois e nunca invalida o que um
// estilo anterior já aponta.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "origem/planilha/formato_numero.hpp"

namespace planilha {

class ArquivoZip;

class Estilos {
public:
    explicit Estilos(bool data1904) : data1904_(data1904) {}
    bool data1904() const { return data1904_; }
    void definirData1904(bool v) { data1904_ = v; }

    // Formato próprio da pasta (substitui o embutido de mesmo número).
    void definirFormato(int id, std::string_view codigo);
    // Próximo estilo (XF), com o número do seu formato.
    void adicionarEstilo(int numFmtId);

    // Formato do estilo; nullptr para estilo desconhecido (General).
    const FormatoNumero* formato(std::uint32_t estilo) const {
        return estilo < porEstilo_.size() ? porEstilo_[estilo] : nullptr;
    }
    const FormatoNumero* formatoPorId(int numFmtId);
    // Texto exibido de um número no estilo dado e se ele é uma data.
    std::pair<std::string, bool> exibir(std::uint32_t estilo, double v) const;
    std::pair<std::string, bool> exibir(const FormatoNumero* f, double v) const;

private:
    bool data1904_;
    std::map<int, std::string> codigos_;
    std::map<int, std::unique_ptr<FormatoNumero>> compilados_;
    std::vector<std::unique_ptr<FormatoNumero>> substituidos_;  // ainda apontados por estilos
    std::vector<const FormatoNumero*> porEstilo_;
};

void lerEstilosXml(ArquivoZip& z, const std::string& nome, Estilos& e);

}  // namespace planilha
