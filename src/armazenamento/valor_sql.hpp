#pragma once
// Valores trocados com o banco local: ValorSql é um parâmetro posicional ("?")
// de uma instrução; Registro é uma linha lida, um objeto JSON de coluna para
// valor na ordem das colunas, exatamente como guardado (colunas _json como texto).
#include <cstdint>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "comum/json.hpp"

// Linha lida do banco: NULL vira null, INTEGER inteiro, REAL double, TEXT texto.
using Registro = Json;
using Registros = std::vector<Registro>;

// Um valor ligado a um "?": NULL, inteiro de 64 bits, double ou texto.
// Constrói-se implicitamente de nullptr/nullopt (NULL), inteiros, bool (0/1),
// double, textos e optional de qualquer um deles (vazio = NULL). Textos são
// copiados, exceto os de ValorSql::emprestado.
class ValorSql {
public:
    using Dado = std::variant<std::monostate, std::int64_t, double, std::string, const std::string*>;

    ValorSql() = default;
    ValorSql(std::nullptr_t) {}
    ValorSql(std::nullopt_t) {}
    ValorSql(bool v) : dado_(std::int64_t{v ? 1 : 0}) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    ValorSql(I v) : dado_(static_cast<std::int64_t>(v)) {}
    ValorSql(double v) : dado_(v) {}
    ValorSql(std::string v) : dado_(std::move(v)) {}
    ValorSql(std::string_view v) : dado_(std::string(v)) {}
    ValorSql(const char* v) : dado_(std::string(v)) {}
    template <class T>
    ValorSql(const std::optional<T>& v) {
        if (v) *this = ValorSql(*v);
    }

    // Texto ligado sem cópia: `texto` precisa viver até a instrução rodar
    // (uso interno dos caminhos quentes, como a inserção em lotes).
    static ValorSql emprestado(const std::string& texto) {
        ValorSql v;
        v.dado_ = &texto;
        return v;
    }

    // Escalar JSON como valor: null, bool (0/1), número, texto; objetos e
    // listas viram seu texto JSON (colunas _json).
    static ValorSql deJson(const Json& valor);

    bool nulo() const { return std::holds_alternative<std::monostate>(dado_); }
    const Dado& dado() const { return dado_; }

    friend bool operator==(const ValorSql&, const ValorSql&) = default;

private:
    Dado dado_;
};

using ValoresSql = std::vector<ValorSql>;

// Texto JSON compacto de um valor (o mesmo de dump()); texto UTF-8 inválido
// vira U+FFFD em vez de falhar.
std::string textoJson(const Json& valor);
// O mesmo, acrescentado a `saida` (reaproveita a memória de quem grava muitos).
void acrescentarTextoJson(const Json& valor, std::string& saida);
