#pragma once
// Uma frente inclui o que quiser do núcleo.
#include "alto/b.hpp"
