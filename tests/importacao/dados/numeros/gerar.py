#!/usr/bin/env python3
"""Gera as pastas de trabalho dos testes de números digitados em planilhas.

regras.xlsx, sem_regime.xlsx (a mesma sem a coluna obrigatória preenchida) e regras.xlsb
são escritos aqui (XML e registros binários à mão); as
cópias .xlsm, .xls e .ods saem do LibreOffice (pacote libreoffice-calc-nogui) a
partir do .xlsx, e as três "br_*" de um CSV aberto com o idioma português do
Brasil, como num escritório brasileiro. Os testes usam só os arquivos gerados.
Uso: python3 gerar.py  (precisa de soffice no PATH)."""
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile

AQUI = os.path.dirname(os.path.abspath(__file__))

# Cabeçalhos (rótulos dos campos de regras_fiscais) e as linhas: (nome, faturamento,
# estilo do faturamento, alíquota em fração sob "0.00%", faixa sob "#,##0").
CABECALHOS = ['Nome', 'Regime tributario', 'Faturamento 12 meses', 'Aliquota iss', 'Faixa simples']
LINHAS = [
    ('Milhar', 12800.75, 1, 0.125, 1234),        # "#,##0.00" -> 12,800.75
    ('Geral', 2500.5, 2, 0.05, 7),               # General -> 2500.5
    ('DuasCasas', 72.5, 3, 0.0325, 12),          # "0.00" -> 72.50
    ('Embutido4', 1234567.89, 4, 1, 2),          # formato embutido 4 -> 1,234,567.89
    ('Moeda', 1234.5, 5, 0.2, 3),                # "R$" #,##0.00 -> R$ 1,234.50
]
# Estilos: 0 General, 1 "#,##0.00", 2 General, 3 "0.00" (2), 4 embutido 4, 5 moeda, 6 "0.00%" (10), 7 "#,##0" (3).
NUMFMTS = ('<numFmts count="2"><numFmt numFmtId="164" formatCode="#,##0.00"/>'
           '<numFmt numFmtId="165" formatCode="&quot;R$&quot;\\ #,##0.00"/></numFmts>')
XFS = [0, 164, 0, 2, 4, 165, 10, 3]
NS = ('xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
COLUNAS = 'ABCDE'


def xlsx(caminho, regime='simples'):
    """regime vazio: a coluna obrigatória fica sem valor e toda linha falha (sem_regime.xlsx)."""
    linhas = ['<row r="1">' + ''.join(f'<c r="{c}1" t="inlineStr"><is><t>{n}</t></is></c>'
                                      for c, n in zip(COLUNAS, CABECALHOS)) + '</row>']
    for i, (nome, fat, estilo, aliq, faixa) in enumerate(LINHAS, start=2):
        linhas.append(f'<row r="{i}"><c r="A{i}" t="inlineStr"><is><t>{nome}</t></is></c>'
                      + (f'<c r="B{i}" t="inlineStr"><is><t>{regime}</t></is></c>' if regime else '') +
                      f'<c r="C{i}" s="{estilo}"><v>{fat!r}</v></c><c r="D{i}" s="6"><v>{aliq!r}</v></c>'
                      f'<c r="E{i}" s="7"><v>{faixa}</v></c></row>')
    folha = f'<?xml version="1.0" encoding="UTF-8"?><worksheet {NS}><sheetData>{"".join(linhas)}</sheetData></worksheet>'
    estilos = (f'<?xml version="1.0" encoding="UTF-8"?><styleSheet {NS}>{NUMFMTS}<cellXfs count="{len(XFS)}">'
               + ''.join(f'<xf numFmtId="{n}"/>' for n in XFS) + '</cellXfs></styleSheet>')
    with zipfile.ZipFile(caminho, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                   '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>')
        z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr('xl/workbook.xml', f'<?xml version="1.0" encoding="UTF-8"?><workbook {NS}><sheets>'
                   '<sheet name="Plan1" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr('xl/_rels/workbook.xml.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
                   '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>')
        z.writestr('xl/worksheets/sheet1.xml', folha)
        z.writestr('xl/styles.xml', estilos)


# --- XLSB: registros BIFF12 (tipo e tamanho em inteiros de 7 bits por byte) ---
def inteiro7(v, maximo):
    saida = bytearray()
    for _ in range(maximo):
        b = v & 0x7F
        v >>= 7
        saida.append(b | (0x80 if v else 0))
        if not v:
            break
    return bytes(saida)


def registro(tipo, dados=b''):
    return inteiro7(tipo, 2) + inteiro7(len(dados), 4) + dados


def texto(s):
    u = s.encode('utf-16-le')
    return struct.pack('<I', len(u) // 2) + u


def xlsb(caminho):
    livro = (registro(131) + registro(153, struct.pack('<II', 0, 0) + texto('')) + registro(143)
             + registro(156, struct.pack('<II', 0, 1) + texto('rId1') + texto('Plan1')) + registro(144) + registro(132))
    fmts = registro(615, struct.pack('<I', 2)) + registro(44, struct.pack('<H', 164) + texto('#,##0.00')) \
        + registro(44, struct.pack('<H', 165) + texto('"R$"\\ #,##0.00')) + registro(616)
    xfs = registro(617, struct.pack('<I', len(XFS))) + b''.join(
        registro(47, struct.pack('<HHHHHBBI', 0xFFFF, n, 0, 0, 0, 0, 0, 0)) for n in XFS) + registro(618)
    estilos = registro(278) + fmts + xfs + registro(279)
    celulas = bytearray(registro(129) + registro(145))

    def linha(r):
        return registro(0, struct.pack('<IIHHBBBI', r, 0, 300, 0, 0, 0, 0, 0))

    def txt(col, s, estilo=0):
        return registro(6, struct.pack('<II', col, estilo) + texto(s))

    def real(col, v, estilo):
        return registro(5, struct.pack('<IId', col, estilo, v))

    celulas += linha(0) + b''.join(txt(c, n) for c, n in enumerate(CABECALHOS))
    for i, (nome, fat, estilo, aliq, faixa) in enumerate(LINHAS, start=1):
        celulas += linha(i) + txt(0, nome) + txt(1, 'simples') + real(2, fat, estilo) + real(3, aliq, 6) + real(4, faixa, 7)
    celulas += registro(146) + registro(130)
    with zipfile.ZipFile(caminho, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/>'
                   '<Override PartName="/xl/worksheets/sheet1.bin" ContentType="application/vnd.ms-excel.worksheet"/>'
                   '<Override PartName="/xl/styles.bin" ContentType="application/vnd.ms-excel.styles"/></Types>')
        z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.bin"/></Relationships>')
        z.writestr('xl/workbook.bin', livro)
        z.writestr('xl/_rels/workbook.bin.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.bin"/>'
                   '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.bin"/></Relationships>')
        z.writestr('xl/worksheets/sheet1.bin', bytes(celulas))
        z.writestr('xl/styles.bin', estilos)


def soffice(origem, filtro, destino, opcoes=None, idioma=None):
    ambiente = dict(os.environ, LC_ALL=idioma, LANG=idioma, LANGUAGE=idioma) if idioma else None
    with tempfile.TemporaryDirectory() as perfil, tempfile.TemporaryDirectory() as saida:
        args = ['soffice', f'-env:UserInstallation=file://{perfil}', '--headless']
        if opcoes:
            args.append(f'--infilter={opcoes}')
        args += ['--convert-to', filtro, '--outdir', saida, origem]
        subprocess.run(args, env=ambiente, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        gerado = [f for f in os.listdir(saida)]
        shutil.move(os.path.join(saida, gerado[0]), os.path.join(AQUI, destino))


xlsx(os.path.join(AQUI, 'regras.xlsx'))
xlsx(os.path.join(AQUI, 'sem_regime.xlsx'), regime='')
xlsb(os.path.join(AQUI, 'regras.xlsb'))
soffice(os.path.join(AQUI, 'regras.xlsx'), 'xlsm:Calc MS Excel 2007 VBA XML', 'regras.xlsm')
soffice(os.path.join(AQUI, 'regras.xlsx'), 'xls:MS Excel 97', 'regras.xls')
soffice(os.path.join(AQUI, 'regras.xlsx'), 'ods', 'regras.ods')

# Valores "1.234,56" num CSV aberto no LibreOffice em português do Brasil (idioma 1046)
# e salvos como pasta de trabalho: o LibreOffice guarda os números e o formato que viu.
with tempfile.TemporaryDirectory() as tmp:
    csv = os.path.join(tmp, 'br.csv')
    with open(csv, 'w', encoding='utf-8') as f:
        f.write('Nome;Regime tributario;Faturamento 12 meses\n'
                'Um;simples;1.234,56\nDois;simples;12.800,75\nTres;simples;72,50\nQuatro;simples;R$ 1.500,00\n')
    filtro = 'CSV:59,34,76,1,,1046'
    soffice(csv, 'xlsx', 'br_libreoffice.xlsx', filtro, 'pt_BR.UTF-8')
    soffice(csv, 'ods', 'br_libreoffice.ods', filtro, 'pt_BR.UTF-8')
    soffice(csv, 'xls:MS Excel 97', 'br_libreoffice.xls', filtro, 'pt_BR.UTF-8')
