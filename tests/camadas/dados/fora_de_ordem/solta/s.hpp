#pragma once
// Pasta que não é camada nem frente.
