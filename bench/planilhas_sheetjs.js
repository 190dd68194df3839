// Referência do bench_planilhas: o pacote npm "xlsx" (SheetJS) lendo a mesma pasta
// em modo denso, como o leitor nativo (texto exibido de cada célula).
// Uso: node planilhas_sheetjs.js arquivo.xlsx
// O pacote vem de ROZIDUREVO_BENCH_PARES quando a variável existe (make bench-pares).
const pares = process.env.ROZIDUREVO_BENCH_PARES;
const XLSX = (pares ? require("module").createRequire(`${pares}/`) : require)("xlsx");
const fs = require("fs");
const t0 = process.hrtime.bigint();
const wb = XLSX.read(fs.readFileSync(process.argv[2]), { dense: true, cellDates: true });
const ws = wb.Sheets[wb.SheetNames[0]];
const linhas = XLSX.utils.sheet_to_json(ws, { header: 1, raw: false });
const s = Number(process.hrtime.bigint() - t0) / 1e9;
// Pico de RSS do processo inteiro, contado pelo kernel (a leitura é síncrona:
// uma amostragem por temporizador não rodaria durante ela).
const pico = process.resourceUsage().maxRSS * 1024;
console.log(`SheetJS denso: ${linhas.length} linhas em ${s.toFixed(1)} s (${Math.round(linhas.length / s)} linhas/s), pico RSS ~${(pico / 1048576).toFixed(0)} MiB`);
