// Limpeza equivalente à da simulação de formandos, no DuckDB numa thread, e
// imprime {"segundos": s, "linhas": n}. Uso: node duckdb_limpar.mjs ARQUIVO
// Colunas como em bench/importacao.cpp: aparar/caixa baixa nos textos e
// e-mails, só dígitos em CPF, telefones e CEP, strptime nas datas, vírgula
// decimal nos valores.
import { pacotePar } from './pacote_par.mjs';

const { DuckDBInstance } = pacotePar('@duckdb/node-api');

const arquivo = process.argv[2].replaceAll("'", "''");
const instancia = await DuckDBInstance.create(':memory:', { threads: '1' });
const con = await instancia.connect();
const digitos = (c) => `regexp_replace(c${c}, '[^0-9]', '', 'g')`;
const texto = (c) => `regexp_replace(trim(c${c}), '\\s+', ' ', 'g')`;
const email = (c) => `lower(trim(c${c}))`;
const data = (c) => `try_strptime(nullif(trim(c${c}), ''), '%d/%m/%Y')::DATE`;
const valor = (c) => `try_cast(replace(replace(regexp_replace(c${c}, '[R$ ]', '', 'g'), '.', ''), ',', '.') AS DOUBLE)`;
const inteiro = (c) => `try_cast(trim(c${c}) AS BIGINT)`;
const colunas = [digitos(0), texto(1), email(2), digitos(3), data(4), texto(5), texto(6), texto(7), texto(8),
  `upper(trim(c9))`, digitos(10), texto(11), texto(12), digitos(13), email(14), data(15), valor(16), valor(17),
  inteiro(18), inteiro(19)];
const nomes = Array.from({ length: 20 }, (_, i) => `'c${i}': 'VARCHAR'`).join(', ');
const inicio = performance.now();
await con.run(
  `CREATE TABLE t AS SELECT ${colunas.map((c, i) => `${c} AS v${i}`).join(', ')}
   FROM read_csv('${arquivo}', delim=';', header=true, columns={${nomes}}, quote='"', escape='"',
                 parallel=false, strict_mode=false)`);
const segundos = (performance.now() - inicio) / 1000;
const leitor = await con.runAndReadAll('SELECT count(*) FROM t');
console.log(JSON.stringify({ segundos, linhas: Number(leitor.getRows()[0][0]) }));
