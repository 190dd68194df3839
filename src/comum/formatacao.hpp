#pragma once
// Formatos de exibição compartilhados e o relógio.
#include <cstdint>
#include <string>
#include <string_view>

// "-" para 0 ou menos; senão divide por 1024 enquanto >= 1024 e houver unidade
// maior (B, KB, MB, GB, TB); sem decimais para bytes ou valores >= 10, uma
// casa abaixo de 10; número, espaço e unidade ("1.5 KB", "12 MB", "512 B").
std::string formatarBytes(double bytes);

// "-" para vazio ou inválido; senão dia com dois dígitos, mês abreviado em
// português e ano com quatro dígitos (o formato curto pt-BR).
std::string formatarDataCurta(std::string_view dataIso);

// Instante atual em ISO 8601 UTC com milissegundos ("2026-12-15T05:15:27.123Z").
std::string agora();
