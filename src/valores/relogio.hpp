#pragma once
// Data local da máquina, atrás de uma interface que os testes trocam.
// instalarRelogio é seguro entre threads; o relógio instalado deve viver
// enquanto estiver instalado.
#include <cstdint>

struct DataCalendario {
    int64_t ano = 0;
    int mes = 0;
    int dia = 0;
};

class Relogio {
public:
    virtual ~Relogio() = default;
    virtual DataCalendario hoje() const = 0;
};

// O relógio em uso (o do sistema, salvo substituição).
const Relogio& relogioAtual();

// Troca o relógio em uso; nullptr volta ao do sistema. Devolve o anterior.
const Relogio* instalarRelogio(const Relogio* relogio);
