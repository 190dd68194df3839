#pragma once
// Identidade da aplicação, fixada na compilação.
#include <string_view>

std::string_view versaoAplicacao();               // "0.3.0"
std::string_view nomeProduto();                   // "Velaro Rozidurevo"
std::string_view identificadorAplicacao();        // pasta de dados por usuário
