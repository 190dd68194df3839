#pragma once
// JSON do projeto: a ordem dos membros é preservada (registros, payloads e
// configurações guardadas voltam na ordem em que foram escritos).
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
