/*
 * Walks nested objects depth first, recording each array it reaches with its dotted path, item
 * count and object count.
 */
#include "origem/json_arrays.hpp"

namespace {

void visitar(const Json& v, const std::string& caminho, std::size_t nivel, std::vector<ArrayJson>& r) {
    // Tested on every entry, so a full list also stops the remaining siblings; the root is level
    // 0.
    if (r.size() >= kMaxArraysListados || nivel > kProfundidadeArrays) return;
    if (v.is_array()) {
        ArrayJson a{caminho, v.size(), 0};
        for (const auto& item : v) a.objetos += item.is_object() ? 1 : 0;
        r.push_back(std::move(a));
        return;
    }
    if (!v.is_object()) return;
    for (auto it = v.begin(); it != v.end(); ++it)
        visitar(it.value(), caminho.empty() ? it.key() : caminho + "." + it.key(), nivel + 1, r);
}

}  // namespace

std::vector<ArrayJson> arraysDoDocumento(const Json& documento) {
    std::vector<ArrayJson> r;
    visitar(documento, "", 0, r);
    return r;
}
