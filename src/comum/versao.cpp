/*
 * Supplies the fixed strings that identify the application, returned as non-owning views.
 */
#include "comum/versao.hpp"

std::string_view versaoAplicacao() { return ROZIDUREVO_VERSAO; }
std::string_view nomeProduto() { return "Velaro Rozidurevo"; }
std::string_view identificadorAplicacao() { return "br.com.velaro.rozidurevo"; }
