#pragma once
// O cofre do sistema mora em src/cofre/, compartilhado com o aplicativo.
#include "cofre/cofre_sistema.hpp"
