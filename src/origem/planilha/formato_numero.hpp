#pragma once
// Formatos de número das planilhas (códigos como "#,##0.00", "m/d/yy", "[h]:mm:ss"):
// o texto exibido de uma célula nas convenções do inglês dos Estados Unidos.
// Um FormatoNumero é imutável depois de construído e seguro entre threads.
// Código malformado nunca falha: o formato passa a se comportar como General.
#include <memory>
#include <optional>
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
    // Verdadeiro quando o formato mostra uma data (ano, mês ou dia), não só hora ou
    // tempo decorrido.
    bool mostraDia() const { return mostraDia_; }
    bool ehGeral() const { return ehGeral_; }

    // Texto de um número; `data1904` escolhe o sistema de datas da pasta.
    std::string numero(double v, bool data1904) const;
    // Texto de uma célula de texto (ou lógica já escrita TRUE/FALSE) pela seção de texto.
    std::string texto(std::string_view t) const;

    struct Secao;

private:
    std::vector<std::unique_ptr<Secao>> secoes_;
    bool ehData_ = false;
    bool mostraDia_ = false;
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

// Data serial como "AAAA-MM-DD", com " HH:MM:SS" (ao segundo mais próximo) quando a
// hora do dia não é meia-noite: a forma que toda regra de data lê sem ambiguidade.
// Vazio fora de [1, 2958465] (serial 0 é o inexistente 00/01/1900).
std::string textoDataIso(double v, bool data1904);

// Serial de uma data ISO 8601 das células t="d" ("2026-12-31", "2026-12-31T10:30:00",
// com fração de segundo e "Z" opcionais); nullopt quando o texto não é uma data dessas.
std::optional<double> serialDeIso(std::string_view iso, bool data1904);

}  // namespace planilha
