// Apoio do bench_planilhas para XLS: "gerar <arquivo>" escreve uma pasta BIFF8 de
// 65.535 linhas × 10 colunas (números, datas, textos compartilhados) com o pacote npm
// "xlsx"; "ler <arquivo>" mede a leitura pelo SheetJS em modo denso, para comparação.
// O pacote vem de ROZIDUREVO_BENCH_PARES quando a variável existe (make bench-pares).
const pares = process.env.ROZIDUREVO_BENCH_PARES;
const XLSX = (pares ? require("module").createRequire(`${pares}/`) : require)("xlsx");
const fs = require("fs");
const [modo, arquivo] = process.argv.slice(2);
if (modo === "gerar") {
  let semente = 12345;
  const aleatorio = () => (semente = (Math.imul(semente, 1103515245) + 12345) >>> 0);
  const linhas = [["id", "nome", "nascimento", "valor", "cidade", "quantidade", "preco", "codigo", "registro", "taxa"]];
  for (let r = 1; r < 65535; ++r) {
    const a = aleatorio() >>> 8, b = aleatorio() >>> 8;
    linhas.push([r, `Formando ${10 + a % 5000} da Silva`, 20000 + a % 20000, (b % 100000) + (b % 100) / 100,
      `Cidade ${b % 300}`, a % 1000, (a % 100000) + (b % 100) / 100, `COD-${(a ^ b) % 100000}`,
      40000 + b % 9000 + (a % 10000) / 10000, (b % 10000) / 10000]);
  }
  const ws = XLSX.utils.aoa_to_sheet(linhas);
  const fmt = { C: "m/d/yy", G: "#,##0.00", I: "dd/mm/yyyy hh:mm", J: "0.00%" };
  for (let r = 2; r <= linhas.length; ++r) for (const c in fmt) ws[c + r].z = fmt[c];
  const wb = XLSX.utils.book_new();
  XLSX.utils.book_append_sheet(wb, ws, "Dados");
  fs.writeFileSync(arquivo, XLSX.write(wb, { bookType: "biff8", bookSST: true, type: "buffer" }));
} else {
  const t0 = process.hrtime.bigint();
  const wb = XLSX.read(fs.readFileSync(arquivo), { dense: true });
  const l = XLSX.utils.sheet_to_json(wb.Sheets[wb.SheetNames[0]], { header: 1, raw: false });
  const s = Number(process.hrtime.bigint() - t0) / 1e9;
  console.log(`SheetJS denso (XLS): ${l.length} linhas em ${s.toFixed(2)} s, RSS ~${(process.memoryUsage().rss / 1048576).toFixed(0)} MiB`);
}
