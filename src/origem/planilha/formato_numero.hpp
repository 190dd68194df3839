#pragma once
// Formatos de número das planilhas (códigos como "#,##0.00", "m/d/yy", "[h]:mm:ss"):
// o texto exibido de uma célula nas convenções do inglês dos Estados Unidos.
// Um FormatoNumero é imutável depois de construído e seguro entre threads.
// Código malformado nunca falha: o formato passa a se comportar como General.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace planilha {

// Código dos formatos embutidos (0 a 49 e os implícitos que o Excel mapeia);
// vazio para um número sem formato embutido (quem chama usa General).
std::string_view formatoEmbutido(int id);

class FormatoNumero {
public:
    explicit FormatoNumero(std::string_view codigo);
    ~FormatoNumero();
    FormatoNumero(FormatoNumero&&) noexcept;
    FormatoNumero& operator=(FormatoNumero&&) noexcept;

    // Verdadeiro quando o formato mostra datas ou horas (a célula é uma data).
    bool ehData() const { return ehData_; }
    bool ehGeral() const { return ehGeral_; }

    // Texto de um número; `data1904` escolhe o sistema de datas da pasta.
    std::string numero(double v, bool data1904) const;
    // Texto de uma célula de texto (ou lógica já escrita TRUE/FALSE) pela seção de texto.
    std::string texto(std::string_view t) const;

    struct Secao;

private:
    std::vector<std::unique_ptr<Secao>> secoes_;
    bool ehData_ = false;
    bool ehGeral_ = true;
    bool textoTemSecao_ = false;
};

// Partes de uma data serial do Excel (1900 com o falso 29/02/1900, ou 1904).
struct PartesData {
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0;
    int diaSemana = 0;    // 0 = domingo
    long dias = 0;        // parte inteira do serial
    double resto = 0;     // fração de segundo
};
// Falso para seriais fora de [0, 2958465] (o Excel não mostra essas datas).
bool partesDeSerial(double v, bool data1904, PartesData& p);

}  // namespace planilha
