#pragma once
// Formatos de exibição compartilhados e o relógio. Funções sem estado, seguras
// entre threads, que nunca lançam; a data curta usa o fuso local da máquina
// (variável TZ), como o JavaScript.
#include <cstdint>
#include <string>
#include <string_view>

// "-" para 0 ou menos; senão divide por 1024 enquanto >= 1024 e houver unidade
// maior (B, KB, MB, GB, TB); sem decimais para bytes ou valores >= 10, uma
// casa abaixo de 10; número na notação brasileira, espaço e unidade
// ("1,5 KB", "12 MB", "512 B", "1.024 KB").
std::string formatarBytes(double bytes);

// Um tempo restante para mostrar: s = milissegundos ÷ 1000 arredondado; abaixo
// de 60, "{s}s"; senão m = minutos inteiros; abaixo de 60, "{m}min {s mod 60}s";
// senão "{h}h {m mod 60}min" com h = horas inteiras. Negativo vale 0.
// 59400 → "59s", 60000 → "1min 0s", 3660000 → "1h 1min".
std::string formatarDuracao(std::int64_t ms);

// "-" para vazio ou inválido; senão dia com dois dígitos, mês abreviado em
// português e ano ("15 de dez. de 2026"), como toLocaleDateString('pt-BR',
// {day:'2-digit', month:'short', year:'numeric'}) de new Date(dataIso).
// Aceita o formato de data e hora do ECMAScript ("2026-12-15",
// "2026-12-15T10:30:00.000Z", "+002026-12", "2026-12-15T10:30-03:00"...):
// só data é meia-noite UTC; data e hora sem fuso é hora local. Espaços nas
// pontas são ignorados; uma data que não existe no calendário (30 de
// fevereiro) é inválida.
std::string formatarDataCurta(std::string_view dataIso);

// Instante atual em ISO 8601 UTC com milissegundos ("2026-12-15T05:15:27.123Z").
std::string agora();

// Instante atual em milissegundos desde 1970-01-01 UTC.
std::int64_t agoraMs();

// Troca o relógio de agora() e agoraMs() em todas as threads (para testes);
// nullptr volta ao relógio do sistema.
void definirRelogio(std::int64_t (*relogio)());

// Um instante (ms desde 1970-01-01 UTC) no formato de agora(); anos fora de
// 0000..9999 saem na forma estendida ("+012345-01-01T00:00:00.000Z").
std::string instanteIso(std::int64_t msDesdeEpoca);
