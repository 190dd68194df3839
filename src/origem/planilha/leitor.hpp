#pragma once
// Interface comum dos leitores de pasta de trabalho (XLSX/XLSM, XLSB, XLS, ODS):
// os nomes das abas sem ler células, e uma aba inteira como texto exibido numa Folha.
// Falhas lançam FalhaOperacao com a mensagem ao usuário. Um leitor por chamada.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "origem/planilha/folha.hpp"
#include "origem/planilha/zip.hpp"

namespace planilha {

class LeitorPasta {
public:
    virtual ~LeitorPasta() = default;
    virtual std::vector<std::string> abas() = 0;
    // Lê a aba de índice i (da lista de abas) para `folha` (células e mesclagens).
    virtual void lerAba(std::size_t i, Folha& folha) = 0;
};

std::unique_ptr<LeitorPasta> abrirXlsx(const FonteZip& fonte);
std::unique_ptr<LeitorPasta> abrirOds(const FonteZip& fonte);
std::unique_ptr<LeitorPasta> abrirXlsb(const FonteZip& fonte);
std::unique_ptr<LeitorPasta> abrirXls(std::span<const unsigned char> bytes);

// Erros de planilha no texto exibido (#NULL!, #DIV/0!, ...) pelo código binário.
std::string_view textoErro(unsigned codigo);

}  // namespace planilha
