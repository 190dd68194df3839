#pragma once
// Datas escritas de muitas formas: ISO, dd/mm/aaaa, mês por extenso, oito
// dígitos corridos e o número de série das planilhas. A leitura não garante
// data real (a validação julga); funções puras, seguras entre threads, sem lançar.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DataLida {
    int64_t ano = 0;
    int64_t mes = 0;
    int64_t dia = 0;
    std::optional<int64_t> hora;
    std::optional<int64_t> minuto;
    std::optional<int64_t> segundo;

    bool operator==(const DataLida&) const = default;
};

enum class OrdemData { automatica, dmy, mdy, ymd };
enum class SaidaData { iso, isoCompleto, br };

// "auto" | "dmy" | "mdy" | "ymd"; outra chave vale "auto".
OrdemData ordemDeChave(std::string_view chave);
// "iso_completo" | "br"; qualquer outra é "iso".
SaidaData saidaDeChave(std::string_view chave);

std::optional<DataLida> interpretarData(std::string_view texto,
                                        OrdemData ordem = OrdemData::automatica);
std::string formatarData(const DataLida& data, SaidaData saida);
// Ano de dois dígitos: até 30 é 20xx, senão 19xx; quatro dígitos ficam.
int64_t anoCompleto(int64_t ano);
// Dia 0 = 1899-12-30; a fração do dia vira hora ao segundo mais próximo.
// nullopt para valores não finitos ou além de ±100 milhões de dias.
std::optional<DataLida> dataDeSerial(double serial);
// interpretarData + formatarData; o que não se lê volta como veio.
std::string dataFormato(std::string_view texto, OrdemData ordem, SaidaData saida);

// Calendário gregoriano proléptico.
bool anoBissexto(int64_t ano);
int diasNoMes(int64_t ano, int64_t mes);  // mes em 1..12
bool dataReal(int64_t ano, int64_t mes, int64_t dia);
// Dias desde 1970-01-01; mês e dia fora da faixa transbordam como no calendário
// (mês 13 é janeiro do ano seguinte, dia 0 é o último do mês anterior).
int64_t diasDeCivil(int64_t ano, int64_t mes, int64_t dia);
DataLida civilDeDias(int64_t dias);
// AAAA-MM-DD (o ano sem preenchimento, mês e dia com dois dígitos).
std::string textoIsoData(int64_t ano, int64_t mes, int64_t dia);
