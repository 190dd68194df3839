// Carrega um pacote npm de um par dos benchmarks: de ROZIDUREVO_BENCH_PARES/node
// quando a variável existe (make bench-pares instala ali), senão desta pasta.
import { createRequire } from 'node:module';

const pares = process.env.ROZIDUREVO_BENCH_PARES;
export const pacotePar = createRequire(pares ? `${pares}/node/` : import.meta.url);
