#include "armazenamento/valor_sql.hpp"

ValorSql ValorSql::deJson(const Json& valor) {
    switch (valor.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return {};
        case Json::value_t::boolean:
            return ValorSql(valor.get<bool>());
        case Json::value_t::number_integer:
            return ValorSql(valor.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return ValorSql(static_cast<std::int64_t>(valor.get<std::uint64_t>()));
        case Json::value_t::number_float:
            return ValorSql(valor.get<double>());
        case Json::value_t::string:
            return ValorSql(valor.get_ref<const std::string&>());
        default:
            return ValorSql(textoJson(valor));
    }
}

std::string textoJson(const Json& valor) {
    return valor.dump(-1, ' ', false, Json::error_handler_t::replace);
}
