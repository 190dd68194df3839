// Lê um CSV separado por ";" com o DuckDB numa thread, tudo como texto, e
// imprime {"segundos": s, "linhas": n}. Uso: node duckdb_ler.mjs ARQUIVO
import { pacotePar } from './pacote_par.mjs';

const { DuckDBInstance } = pacotePar('@duckdb/node-api');

const arquivo = process.argv[2];
const instancia = await DuckDBInstance.create(':memory:', { threads: '1' });
const con = await instancia.connect();
const inicio = performance.now();
await con.run(
  `CREATE TABLE t AS SELECT * FROM read_csv('${arquivo.replaceAll("'", "''")}', delim=';',
     header=true, all_varchar=true, quote='"', escape='"', parallel=false, strict_mode=false)`);
const segundos = (performance.now() - inicio) / 1000;
const leitor = await con.runAndReadAll('SELECT count(*) FROM t');
console.log(JSON.stringify({ segundos, linhas: Number(leitor.getRows()[0][0]) }));
