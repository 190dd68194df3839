#!/usr/bin/env node
// Gera as pastas XLS dos testes de leitura: registros BIFF8/BIFF5 escritos um a um,
// para cobrir o que os geradores comuns não produzem (textos partidos entre registros
// CONTINUE, RK/MULRK, fórmulas com valor guardado, gráfico embutido, pasta cifrada),
// e o contêiner OLE2 também escrito aqui (versões 3 e 4, fluxo fragmentado, FAT e
// diretório com ciclo). Os testes usam só os arquivos gerados, nunca este script.
// Uso: node gerar_xls.js  (com o pacote npm "xlsx" em bench/node_modules, mostra
// também como ele lê cada pasta, para conferência).
'use strict';
const fs = require('fs');
const path = require('path');

const AQUI = __dirname;
const FIM = 0xFFFFFFFE, LIVRE = 0xFFFFFFFF, SETOR_FAT = 0xFFFFFFFD;

class Buf {
  constructor() { this.a = []; }
  u8(v) { this.a.push(v & 255); return this; }
  u16(v) { return this.u8(v).u8(v >>> 8); }
  u32(v) { return this.u16(v & 0xFFFF).u16(v >>> 16); }
  f64(v) { const b = Buffer.alloc(8); b.writeDoubleLE(v); return this.bytes(b); }
  bytes(b) { for (const x of b) this.a.push(x); return this; }
  get length() { return this.a.length; }
  buf() { return Buffer.from(this.a); }
}

const unidades = (s) => Array.from({ length: s.length }, (_, i) => s.charCodeAt(i));
const latin1 = (s) => unidades(s).every((u) => u < 256);

function registro(tipo, dados) {
  const d = dados instanceof Buf ? dados.buf() : Buffer.from(dados || []);
  return new Buf().u16(tipo).u16(d.length).bytes(d).buf();
}

// XLUnicodeString do BIFF8: contagem (8 ou 16 bits), opções, caracteres.
function textoBiff8(s, contagem16, b = new Buf()) {
  const u = unidades(s), largo = !latin1(s);
  contagem16 ? b.u16(u.length) : b.u8(u.length);
  b.u8(largo ? 1 : 0);
  for (const x of u) largo ? b.u16(x) : b.u8(x);
  return b;
}

// Texto de 8 bits do BIFF5 (bytes já na página de código).
function textoBiff5(bytes, contagem16, b = new Buf()) {
  contagem16 ? b.u16(bytes.length) : b.u8(bytes.length);
  return b.bytes(bytes);
}

// Texto que continua em registros CONTINUE: `partes` recebe os dados de cada registro.
// Cada opção força uma quebra num ponto difícil; além delas, quebra ao encher 8224 bytes.
function escreverTextoContinuado(partes, o, limite = 8224) {
  const atual = () => partes[partes.length - 1];
  const u = unidades(o.s);
  let largo = o.largo ?? !latin1(o.s);
  const cab = 3 + (o.trechos ? 2 : 0) + (o.fonetico ? 4 : 0);
  if (o.quebraAntes || atual().length + cab > limite) partes.push(new Buf());
  atual().u16(u.length).u8((largo ? 1 : 0) | (o.trechos ? 8 : 0) | (o.fonetico ? 4 : 0));
  if (o.trechos) atual().u16(o.trechos);
  if (o.fonetico) atual().u32(o.fonetico);
  const quebrar = (novoLargo) => {
    partes.push(new Buf());
    largo = novoLargo;
    atual().u8(largo ? 1 : 0);
  };
  for (let k = 0; k < u.length; ++k) {
    if (k === o.quebraEm) quebrar(o.largoDepois ?? largo);
    else if (atual().length + (largo ? 2 : 1) > limite) quebrar(largo);
    largo ? atual().u16(u[k]) : atual().u8(u[k]);
  }
  if (o.quebraEm === u.length) quebrar(o.largoDepois ?? largo);
  for (let t = 0; t < (o.trechos || 0); ++t) {
    if (o.quebraNosTrechos && t === 1) partes.push(new Buf());
    atual().u16(t * 2).u16(t + 5);
  }
  for (let t = 0; t < (o.fonetico || 0); ++t) atual().u8(0xAB);
}

function comContinuacoes(tipo, partes) {
  return Buffer.concat([registro(tipo, partes[0]), ...partes.slice(1).map((p) => registro(0x003C, p))]);
}

function sst(textos) {
  const partes = [new Buf().u32(textos.length).u32(textos.length)];
  for (const t of textos) escreverTextoContinuado(partes, typeof t === 'string' ? { s: t } : t);
  return comContinuacoes(0x00FC, partes);
}

const celula = (tipo, l, c, xf, resto) => registro(tipo, new Buf().u16(l).u16(c).u16(xf).bytes(resto.buf()));
const numero = (l, c, xf, v) => celula(0x0203, l, c, xf, new Buf().f64(v));
const rk = (l, c, xf, v) => celula(0x027E, l, c, xf, new Buf().u32(v));
const rkInteiro = (n, cem = false) => ((n << 2) | 2 | (cem ? 1 : 0)) >>> 0;
const rkDouble = (v) => { const b = Buffer.alloc(8); b.writeDoubleLE(v); return b.readUInt32LE(4) & 0xFFFFFFFC; };
const labelSst = (l, c, xf, i) => celula(0x00FD, l, c, xf, new Buf().u32(i));
const label = (l, c, xf, s) => celula(0x0204, l, c, xf, textoBiff8(s, true));
const boolErr = (l, c, xf, v, erro) => celula(0x0205, l, c, xf, new Buf().u8(v).u8(erro ? 1 : 0));
function formula(l, c, xf, valor) {
  const v = new Buf();
  if (typeof valor === 'number') v.f64(valor);
  else v.u8(valor.tipo).u8(0).u8(valor.v || 0).u8(0).u8(0).u8(0).u16(0xFFFF);
  // opções, cache, e a expressão =1 (ptgInt) só para ocupar o lugar
  return celula(0x0006, l, c, xf, v.u16(0).u32(0).u16(3).u8(0x1E).u16(1));
}
const merged = (areas) => {
  const b = new Buf().u16(areas.length);
  for (const [l0, l1, c0, c1] of areas) b.u16(l0).u16(l1).u16(c0).u16(c1);
  return registro(0x00E5, b);
};
const bof = (dt, versao = 0x0600) =>
  registro(0x0809, versao === 0x0600 ? new Buf().u16(versao).u16(dt).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x0206)
                                     : new Buf().u16(versao).u16(dt).u16(0x0DBB).u16(0x07CC));
const eof = () => registro(0x000A);

// Pasta BIFF: globais (com as posições das abas) seguidas das abas.
function pasta({ versao = 0x0600, inicio = [], formatos = [], xfs = [], abas, textos, fim = [] }) {
  const globais = (posicoes) => {
    const partes = [bof(5, versao), ...inicio];
    for (const [id, codigo] of formatos)
      partes.push(registro(0x041E, versao === 0x0600 ? textoBiff8(codigo, true, new Buf().u16(id))
                                                     : textoBiff5(Buffer.from(codigo, 'latin1'), false, new Buf().u16(id))));
    for (const f of [...Array(16).fill(0), ...xfs]) partes.push(registro(0x00E0, new Buf().u16(0).u16(f).u16(f ? 1 : 0xFFF5).bytes(Buffer.alloc(versao === 0x0600 ? 14 : 10))));
    abas.forEach((a, i) => {
      const b = new Buf().u32(posicoes[i]).u8(0).u8(a.tipo || 0);
      partes.push(registro(0x0085, versao === 0x0600 ? textoBiff8(a.nome, false, b) : textoBiff5(Buffer.from(a.nome, 'latin1'), false, b)));
    });
    if (textos) partes.push(sst(textos));
    partes.push(...fim, eof());
    return Buffer.concat(partes);
  };
  const corpos = abas.map((a) => Buffer.concat([bof(a.dt || 0x10, versao), ...a.registros, eof()]));
  let pos = globais(abas.map(() => 0)).length;
  const posicoes = corpos.map((c) => { const p = pos; pos += c.length; return p; });
  return Buffer.concat([globais(posicoes), ...corpos]);
}

// Contêiner OLE2: fluxos na raiz; os menores que 4096 bytes nas miniseções.
function cfb(fluxos, { bits = 9, fragmentar = false, cicloFat = null, cicloDiretorio = false } = {}) {
  const T = 1 << bits;
  const porSetor = (n, t) => Math.ceil(n / t);
  fluxos = [...fluxos].sort((a, b) => a.nome.length - b.nome.length || (a.nome.toUpperCase() < b.nome.toUpperCase() ? -1 : 1));
  const miniFat = [], pedacosMini = [];
  for (const f of fluxos.filter((x) => x.dados.length > 0 && x.dados.length < 4096)) {
    const n = porSetor(f.dados.length, 64);
    f.inicio = miniFat.length;
    for (let i = 0; i < n; ++i) miniFat.push(i === n - 1 ? FIM : f.inicio + i + 1);
    const p = Buffer.alloc(n * 64);
    f.dados.copy(p);
    pedacosMini.push(p);
  }
  const mini = Buffer.concat(pedacosMini);
  const grandes = fluxos.filter((x) => x.dados.length >= 4096);
  const nDir = porSetor((fluxos.length + 1) * 128, T), nMiniFat = porSetor(miniFat.length * 4, T), nMini = porSetor(mini.length, T);
  const dados = nDir + nMiniFat + nMini + grandes.reduce((s, f) => s + porSetor(f.dados.length, T), 0);
  let nFat = 1;
  while (nFat * (T / 4) < dados + nFat) ++nFat;
  const total = nFat + dados;
  const fat = new Array(nFat * (T / 4)).fill(LIVRE);
  const setores = Array.from({ length: total }, () => Buffer.alloc(T));
  for (let i = 0; i < nFat; ++i) fat[i] = SETOR_FAT;
  let prox = nFat;
  // Reserva n setores e devolve a cadeia (pares trocados quando fragmentado).
  const reservar = (n, frag = false) => {
    const s = Array.from({ length: n }, (_, i) => prox + i);
    prox += n;
    if (frag) for (let i = 0; i + 1 < n; i += 2) [s[i], s[i + 1]] = [s[i + 1], s[i]];
    s.forEach((x, i) => { fat[x] = i + 1 < n ? s[i + 1] : FIM; });
    return s;
  };
  const gravar = (cadeia, buf) => cadeia.forEach((s, i) => buf.copy(setores[s], 0, i * T, Math.min(buf.length, (i + 1) * T)));
  const dir = reservar(nDir);
  const cadeiaMiniFat = reservar(nMiniFat);
  const mf = new Buf();
  for (const x of miniFat) mf.u32(x);
  gravar(cadeiaMiniFat, mf.buf());
  const cadeiaMini = reservar(nMini);
  gravar(cadeiaMini, mini);
  for (const f of grandes) {
    f.cadeia = reservar(porSetor(f.dados.length, T), fragmentar);
    f.inicio = f.cadeia[0];
    gravar(f.cadeia, f.dados);
    if (cicloFat === f.nome) fat[f.cadeia[1]] = f.cadeia[0];
  }
  const entrada = (nome, tipo, esquerda, direita, filho, inicio, tamanho) => {
    const b = Buffer.alloc(128);
    const u = unidades(nome);
    u.forEach((x, i) => b.writeUInt16LE(x, 2 * i));
    b.writeUInt16LE((u.length + 1) * 2, 64);
    b[66] = tipo;
    b[67] = 1;
    b.writeUInt32LE(esquerda, 68);
    b.writeUInt32LE(direita, 72);
    b.writeUInt32LE(filho, 76);
    b.writeUInt32LE(inicio, 116);
    b.writeUInt32LE(tamanho, 120);
    return b;
  };
  const entradas = [entrada('Root Entry', 5, LIVRE, LIVRE, fluxos.length ? 1 : LIVRE, nMini ? cadeiaMini[0] : FIM, mini.length)];
  fluxos.forEach((f, i) => {
    const direita = cicloDiretorio && i === fluxos.length - 1 ? 1 : i + 1 < fluxos.length ? i + 2 : LIVRE;
    entradas.push(entrada(f.nome, 2, LIVRE, direita, LIVRE, f.dados.length ? f.inicio : FIM, f.dados.length));
  });
  while (entradas.length < nDir * (T / 128)) entradas.push(entrada('', 0, LIVRE, LIVRE, LIVRE, 0, 0));
  gravar(dir, Buffer.concat(entradas));
  const fb = new Buf();
  for (const x of fat) fb.u32(x);
  gravar(Array.from({ length: nFat }, (_, i) => i), fb.buf());
  if (nFat > 109) throw new Error('FAT grande demais para este gerador');
  const cab = new Buf().bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1]).bytes(Buffer.alloc(16))
    .u16(0x3E).u16(bits === 9 ? 3 : 4).u16(0xFFFE).u16(bits).u16(6).bytes(Buffer.alloc(6))
    .u32(bits === 9 ? 0 : nDir).u32(nFat).u32(dir[0]).u32(0).u32(4096)
    .u32(nMiniFat ? cadeiaMiniFat[0] : FIM).u32(nMiniFat).u32(FIM).u32(0);
  for (let i = 0; i < 109; ++i) cab.u32(i < nFat ? i : LIVRE);
  const cabecalho = Buffer.alloc(T);
  cab.buf().copy(cabecalho);
  return Buffer.concat([cabecalho, ...setores]);
}

// ---------------------------------------------------------------- as pastas

const LONGO = 'ab'.repeat(2500) + 'çé€' + 'xyz'.repeat(1500);  // começa comprimido, continua em UTF-16
const TEXTOS = [
  'Nome',
  'Ação ✓',
  { s: 'Negrito', trechos: 2 },
  { s: 'かな', fonetico: 10 },
  '  aparado  ',
  { s: LONGO, largo: false, quebraEm: 5000, largoDepois: true },
  { s: 'cabeçalho no fim', quebraEm: 0, largoDepois: false },
  { s: 'no limite', quebraAntes: true },
  { s: 'trechos partidos', trechos: 3, quebraNosTrechos: true },
  { s: 'par 😀 partido', quebraEm: 5 },  // entre as duas metades do par de surrogates
];

const chartEmbutido = [bof(0x20), numero(0, 0, 16, 999), eof()];

const CELULAS = [
  labelSst(0, 0, 16, 0), labelSst(0, 1, 16, 1), label(0, 2, 16, 'rótulo'), labelSst(0, 3, 16, 4),
  labelSst(0, 8, 16, 99),  // índice inexistente: célula vazia, não alarga a aba
  rk(1, 0, 16, rkInteiro(42)), rk(1, 1, 16, rkInteiro(123450, true)), rk(1, 2, 16, rkDouble(0.5)),
  numero(1, 3, 17, 46387), numero(1, 4, 18, 1234.5), numero(1, 5, 19, 46387.75), numero(1, 6, 20, 0.1234),
  numero(1, 7, 16, 123456789012),
  registro(0x00BD, new Buf().u16(2).u16(0).u16(16).u32(rkInteiro(1)).u16(16).u32(rkInteiro(-2))
    .u16(16).u32(rkInteiro(314, true)).u16(17).u32(rkInteiro(45000)).u16(21).u32(rkInteiro(12345)).u16(4)),
  boolErr(3, 0, 16, 1, false), boolErr(3, 1, 16, 0, false), boolErr(3, 2, 16, 0x07, true), boolErr(3, 3, 16, 0x2A, true),
  registro(0x00BE, new Buf().u16(3).u16(4).u16(16).u16(16).u16(16).u16(6)),
  registro(0x0201, new Buf().u16(3).u16(7).u16(16)),
  ...chartEmbutido,
  labelSst(5, 0, 16, 2), labelSst(5, 1, 16, 3), labelSst(5, 2, 16, 5), labelSst(5, 3, 16, 6),
  labelSst(5, 4, 16, 7), labelSst(5, 5, 16, 8), labelSst(5, 6, 16, 9),
  label(6, 0, 22, 'mesclado'), label(7, 6, 16, 'fim'),
  merged([[6, 6, 0, 2], [6, 7, 4, 5]]),
];

const texto = (partes) => comContinuacoes(0x0207, partes);
const stringLonga = () => { const p = [new Buf()]; escreverTextoContinuado(p, { s: 'ç€'.repeat(3000) }); return p; };
const FORMULAS = [
  formula(0, 0, 16, 2.5),
  formula(0, 1, 16, { tipo: 0 }), registro(0x04BC, Buffer.alloc(10)), texto([textoBiff8('resultado', true)]),
  formula(0, 2, 16, { tipo: 1, v: 1 }),
  formula(0, 3, 16, { tipo: 2, v: 0x17 }),
  formula(0, 4, 16, { tipo: 3 }),
  formula(1, 0, 16, { tipo: 0 }), texto(stringLonga()),
  formula(1, 1, 17, 46387),
  texto([textoBiff8('solto', true)]),  // STRING sem fórmula antes: ignorado
];

const FORMATOS = [[164, '"R$ "#,##0.00'], [165, 'dd/mm/yyyy'], [166, '0.00E+00']];
const XFS = [0, 14, 164, 165, 10, 166, 49];  // estilos 16 a 22

function registros() {
  return pasta({
    inicio: [registro(0x0042, new Buf().u16(1200)), registro(0x0022, new Buf().u16(0))],
    formatos: FORMATOS, xfs: XFS, textos: TEXTOS,
    abas: [
      { nome: 'Células', registros: CELULAS },
      { nome: 'Fórmulas ✓', registros: FORMULAS },
      { nome: 'Gráfico', tipo: 2, dt: 0x20, registros: [] },
      { nome: 'Modulo1', tipo: 6, dt: 0x06, registros: [] },
    ],
  });
}

function pequena(extra = {}) {
  return pasta({
    formatos: FORMATOS, xfs: XFS,
    abas: [{ nome: 'Datas', registros: [numero(0, 0, 17, 0), numero(0, 1, 17, 44924), numero(0, 2, 19, 1.25)] }],
    ...extra,
  });
}

function biff5() {
  // Excel 95: textos de 8 bits na página de código 1252 (0x80 é o euro).
  const l = (lin, col, bytes) => celula(0x0204, lin, col, 16, textoBiff5(bytes, true));
  return pasta({
    versao: 0x0500,
    inicio: [registro(0x0042, new Buf().u16(1252))],
    formatos: [[164, '#,##0.0']], xfs: [0, 164],
    abas: [{ nome: 'Planilha1', registros: [
      l(0, 0, Buffer.from([0x80, 0x20, 0x61, 0xE7, 0xE3, 0x6F])), numero(0, 1, 17, 1234.56),
      formula(1, 0, 16, { tipo: 0 }), registro(0x0207, textoBiff5(Buffer.from('f\xF3rmula', 'latin1'), true)),
    ] }],
  });
}

const ARQUIVOS = {
  'registros.xls': cfb([{ nome: 'Workbook', dados: registros() }], { fragmentar: true }),
  'datas1904.xls': cfb([{ nome: 'Workbook', dados: pequena({ inicio: [registro(0x0022, new Buf().u16(1))] }) }], { bits: 12 }),
  'excel95.xls': cfb([{ nome: 'Book', dados: biff5() }]),
  'protegida.xls': cfb([{ nome: 'Workbook', dados: pequena({ inicio: [registro(0x002F, new Buf().u16(1).u16(1).u16(1).bytes(Buffer.alloc(48)))] }) }]),
  'protegida_ooxml.xlsx': cfb([{ nome: 'EncryptionInfo', dados: Buffer.alloc(200, 4) }, { nome: 'EncryptedPackage', dados: Buffer.alloc(5000, 7) }]),
  'ciclo_fat.xls': cfb([{ nome: 'Workbook', dados: registros() }], { cicloFat: 'Workbook' }),
  'ciclo_diretorio.xls': cfb([{ nome: 'WordDocument', dados: Buffer.alloc(100) }, { nome: 'Outro', dados: Buffer.alloc(10) }], { cicloDiretorio: true }),
  'sem_workbook.xls': cfb([{ nome: 'WordDocument', dados: Buffer.alloc(5000, 1) }]),
  'biff4.xls': cfb([{ nome: 'Workbook', dados: Buffer.concat([registro(0x0409, new Buf().u16(0).u16(0x10).u16(0)), eof()]) }]),
};

for (const [nome, dados] of Object.entries(ARQUIVOS)) fs.writeFileSync(path.join(AQUI, nome), dados);

let XLSX = null;
try { XLSX = require(path.join(AQUI, '../../../../bench/node_modules/xlsx')); } catch (e) { /* conferência opcional */ }
if (XLSX) {
  for (const nome of ['registros.xls', 'datas1904.xls', 'excel95.xls']) {
    try {
      const wb = XLSX.read(fs.readFileSync(path.join(AQUI, nome)), { dense: true });
      for (const aba of wb.SheetNames) {
        const linhas = XLSX.utils.sheet_to_json(wb.Sheets[aba], { header: 1, raw: false, defval: '' });
        console.log(nome, aba, JSON.stringify(linhas).slice(0, 2000));
      }
    } catch (e) { console.log(nome, 'xlsx falhou:', e.message); }
  }
}
