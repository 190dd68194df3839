#!/usr/bin/env python3
"""Gera as pastas XLSX pequenas dos testes de leitura (XML escrito à mão, para
cobrir o que os geradores comuns não produzem: trechos de texto rico, texto em
linha, fórmulas com valor guardado, erros, sistema de datas 1904, DTD, bomba)."""
import os
import zipfile

AQUI = os.path.dirname(os.path.abspath(__file__))
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'


def pasta(nome, abas, sst=None, estilos=None, data1904=False, extra=None):
    ct = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
          '<Default Extension="xml" ContentType="application/xml"/></Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    folhas = ''.join(f'<sheet name="{n}" sheetId="{i+1}" r:id="rId{i+1}"/>' for i, (n, _) in enumerate(abas))
    pr = '<workbookPr date1904="1"/>' if data1904 else ''
    wb = f'<?xml version="1.0" encoding="UTF-8"?><workbook {NS}>{pr}<sheets>{folhas}</sheets></workbook>'
    wrels = ''.join(f'<Relationship Id="rId{i+1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet{i+1}.xml"/>'
                    for i in range(len(abas)))
    n = len(abas)
    wrels += f'<Relationship Id="rId{n+1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
    wrels += f'<Relationship Id="rId{n+2}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
    with zipfile.ZipFile(os.path.join(AQUI, nome), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', ct)
        z.writestr('_rels/.rels', rels)
        z.writestr('xl/workbook.xml', wb)
        z.writestr('xl/_rels/workbook.xml.rels',
                   f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{wrels}</Relationships>')
        for i, (_, corpo) in enumerate(abas):
            z.writestr(f'xl/worksheets/sheet{i+1}.xml', corpo if corpo.startswith('<?xml') or corpo.startswith('<!') else
                       f'<?xml version="1.0" encoding="UTF-8"?><worksheet {NS}>{corpo}</worksheet>')
        z.writestr('xl/sharedStrings.xml', f'<?xml version="1.0" encoding="UTF-8"?><sst {NS}>{sst or ""}</sst>')
        z.writestr('xl/styles.xml', f'<?xml version="1.0" encoding="UTF-8"?><styleSheet {NS}>{estilos or ""}</styleSheet>')
        for k, v in (extra or {}).items():
            z.writestr(k, v)


ESTILOS = ('<numFmts count="3"><numFmt numFmtId="164" formatCode="dd/mm/yyyy hh:mm"/>'
           '<numFmt numFmtId="165" formatCode="&quot;R$ &quot;#,##0.00;[Red]\\-&quot;R$ &quot;#,##0.00"/>'
           '<numFmt numFmtId="166" formatCode="[h]:mm:ss"/></numFmts>'
           '<cellXfs count="7"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>'
           '<xf numFmtId="166"/><xf numFmtId="10"/><xf numFmtId="49"/></cellXfs>')

SST = ('<si><t>Nome</t></si>'
       '<si><r><t>Ana </t></r><r><rPr><b/></rPr><t>Maria</t></r><rPh><t>ふりがな</t></rPh></si>'
       '<si><t xml:space="preserve">  com espaços  </t></si>'
       '<si><t>linha_x000D_quebra</t></si>')

# Aba "Dados": textos compartilhados e em linha, números com formatos, lógicos,
# erros, fórmula com valor guardado, linha em branco no meio e mesclagens.
DADOS = ('<dimension ref="A1:F7"/><sheetData>'
         '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>Valor</t></is></c>'
         '<c r="C1" t="inlineStr"><is><r><t>Da</t></r><r><t>ta</t></r></is></c><c r="D1" t="inlineStr"><is><t>Hora</t></is></c></row>'
         '<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" s="3"><v>-1234.5</v></c><c r="C2" s="1"><v>46387</v></c>'
         '<c r="D2" s="4"><v>1.5</v></c><c r="E2" t="b"><v>1</v></c><c r="F2" t="e"><v>#N/A</v></c></row>'
         '<row r="4"><c r="A4" t="s"><v>2</v></c><c r="B4" s="5"><v>0.12345</v></c><c r="C4" s="2"><v>46387.75</v></c>'
         '<c r="D4"><f>1/3</f><v>0.33333333333333331</v></c><c r="E4" t="b"><v>0</v></c><c r="F4" t="str"><f>"x"&amp;"y"</f><v>xy</v></c></row>'
         '<row r="5"><c r="A5"><v>123456789012</v></c><c r="B5"><v>1E-3</v></c><c r="C5" s="6"><v>42</v></c><c r="D5" t="s"><v>3</v></c></row>'
         '<row r="6"><c r="A6" t="inlineStr"><is><t>mesclado</t></is></c><c r="B6" s="1"/></row>'
         '<row r="7"><c r="D7" t="inlineStr"><is><t>fim</t></is></c></row>'
         '</sheetData><mergeCells count="2"><mergeCell ref="A6:C6"/><mergeCell ref="E6:F7"/></mergeCells>')

# Aba "Deslocada": dados começando em B3, células sem atributo r.
DESLOCADA = ('<dimension ref="A1:D4"/><sheetData>'
             '<row r="3"><c r="B3" t="inlineStr"><is><t>x</t></is></c><c t="inlineStr"><is><t>y</t></is></c></row>'
             '<row><c r="B4"><v>1</v></c><c><v>2</v></c></row></sheetData>')

pasta('variada.xlsx', [('Dados', DADOS), ('Deslocada', DESLOCADA), ('Vazia', '<sheetData/>')], SST, ESTILOS)

# Sistema de datas 1904: o serial 0 é 01/01/1904.
pasta('datas1904.xlsx', [('Datas', '<sheetData><row r="1"><c r="A1" s="1"><v>0</v></c><c r="B1" s="1"><v>44924</v></c>'
                          '<c r="C1" s="2"><v>1.25</v></c></row></sheetData>')], '', ESTILOS, data1904=True)

# Arquivos hostis.
pasta('dtd.xlsx', [('A', '<?xml version="1.0"?><!DOCTYPE x [<!ENTITY e SYSTEM "file:///etc/passwd">]>'
                   f'<worksheet {NS}><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&e;</t></is></c></row></sheetData></worksheet>')])
pasta('coluna_demais.xlsx', [('A', '<dimension ref="A1:XFD1048576"/><sheetData><row r="1"><c r="A1"><v>1</v></c>'
                              '<c r="XFE1"><v>2</v></c></row></sheetData>')])
pasta('dimensao_enorme.xlsx', [('A', '<dimension ref="A1:XFD1048576"/><cols><col min="1" max="16384" width="9"/></cols>'
                                '<sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData>')])
pasta('linha_demais.xlsx', [('A', '<sheetData><row r="1048577"><c r="A1048577"><v>1</v></c></row></sheetData>')])

# Bomba: 600 MiB de espaços comprimidos em uma entrada (taxa de compressão absurda).
with zipfile.ZipFile(os.path.join(AQUI, 'bomba.xlsx'), 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr('xl/workbook.xml', f'<workbook {NS}><sheets><sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
        bloco = b' ' * (1 << 20)
        for _ in range(600):
            f.write(bloco)

# Um CSV com a extensão errada.
with open(os.path.join(AQUI, 'na_verdade_csv.xlsx'), 'w') as f:
    f.write('nome;valor\nAna;1\n')

# --- Regressões da revisão de planilhas -------------------------------------

# Pasta salva como num escritório brasileiro: data no formato 14 e em "dd/mm/yyyy",
# moeda em reais, porcentagem, quantidade com três casas, número no General,
# número guardado como texto, hora, tempo decorrido e células de data ISO (t="d").
ESTILOS_BR = ('<numFmts count="6"><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/>'
              '<numFmt numFmtId="165" formatCode="&quot;R$&quot;\\ #,##0.00;\\-&quot;R$&quot;\\ #,##0.00"/>'
              '<numFmt numFmtId="166" formatCode="#,##0.000"/><numFmt numFmtId="167" formatCode="dd/mm/yyyy\\ hh:mm"/>'
              '<numFmt numFmtId="168" formatCode="[h]:mm"/><numFmt numFmtId="169" formatCode="#,##0.0"/></numFmts>'
              '<cellXfs count="11"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>'
              '<xf numFmtId="10"/><xf numFmtId="166"/><xf numFmtId="167"/><xf numFmtId="20"/><xf numFmtId="168"/>'
              '<xf numFmtId="169"/><xf numFmtId="2"/></cellXfs>')
SST_BR = '<si><t>1.234,56</t></si><si><t>04/02/1996</t></si>'
BR = ('<sheetData>'
      '<row r="1">' + ''.join(f'<c r="{c}1" t="inlineStr"><is><t>{n}</t></is></c>' for c, n in zip(
          'ABCDEFGHIJKLMN', ['Data14', 'DataBr', 'Moeda', 'Pct', 'Qtd', 'Geral', 'Milhar', 'TextoNum', 'TextoData',
                             'DataHora', 'Hora', 'Decorrido', 'Iso', 'Centavo'])) + '</row>'
      '<row r="2"><c r="A2" s="1"><v>35099</v></c><c r="B2" s="2"><v>46022</v></c><c r="C2" s="3"><v>1234.56</v></c>'
      '<c r="D2" s="4"><v>0.125</v></c><c r="E2" s="5"><v>1.234</v></c><c r="F2"><v>1.234</v></c>'
      '<c r="G2" s="9"><v>1234.5</v></c><c r="H2" t="s"><v>0</v></c><c r="I2" t="s"><v>1</v></c>'
      '<c r="J2" s="6"><v>46022.5</v></c><c r="K2" s="7"><v>0.75</v></c><c r="L2" s="8"><v>1.5</v></c>'
      '<c r="M2" t="d" s="2"><v>2026-12-31T00:00:00</v></c><c r="N2" s="10"><v>2.675</v></c></row>'
      '<row r="3"><c r="A3" s="1"><v>46249.75</v></c><c r="C3" s="3"><v>-0.045</v></c><c r="D3" s="4"><v>0.045</v></c>'
      '<c r="E3" s="5"><v>1234.5678</v></c><c r="F3"><v>1234567.891</v></c>'
      '<c r="M3" t="d"><v>2026-08-15T18:00:00Z</v></c><c r="N3" s="10"><v>0.045</v></c></row>'
      '</sheetData>')
pasta('escritorio_br.xlsx', [('Plan1', BR)], SST_BR, ESTILOS_BR)

# Formatos redefinidos depois dos estilos: um <numFmt> dentro de <dxfs> (formatação
# condicional) e um embutido (14) reescrito depois de <cellXfs>. Lia memória liberada.
pasta('formato_redefinido.xlsx', [('A', '<sheetData><row r="1"><c r="A1" s="1"><v>46022</v></c>'
                                        '<c r="B1" s="2"><v>1.5</v></c></row></sheetData>')], '',
      '<numFmts count="1"><numFmt numFmtId="164" formatCode="0.0"/></numFmts>'
      '<cellXfs count="3"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs>'
      '<numFmts count="1"><numFmt numFmtId="14" formatCode="0.00"/></numFmts>'
      '<dxfs count="1"><dxf><numFmt numFmtId="164" formatCode="0.000"/></dxf></dxfs>')

# Aba esparsa: só A1 e XFD1048576 (e uma célula de texto vazio mais adiante na linha 1).
pasta('esparsa.xlsx', [('A', '<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Nome</t></is></c>'
                             '<c r="B1" t="inlineStr"><is><t>Valor</t></is></c>'
                             '<c r="H1" t="inlineStr"><is><t> </t></is></c></row>'
                             '<row r="2"><c r="A2" t="inlineStr"><is><t>Ana</t></is></c><c r="B2"><v>1</v></c></row>'
                             '<row r="1048576"><c r="XFD1048576"><v>9</v></c></row></sheetData>')])
# Aba larga e esparsa: 2.000 linhas com células em A e em XFD.
pasta('esparsa_larga.xlsx', [('A', '<sheetData>' + ''.join(
    f'<row r="{i}"><c r="A{i}"><v>{i}</v></c><c r="XFD{i}"><v>{i}</v></c></row>' for i in range(1, 2001))
    + '</sheetData>')])

# Aba declarada em ISO-8859-1 com um comentário de 4 MB (o expat reexaminava o
# comentário inteiro a cada pedaço descompactado); um algarismo pseudoaleatório a
# cada 256 bytes mantém a taxa de compressão abaixo do limite contra bombas.
with zipfile.ZipFile(os.path.join(AQUI, 'comentario_latin1.xlsx'), 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    z.writestr('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr('xl/workbook.xml', f'<workbook {NS}><sheets><sheet name="A" sheetId="1" r:id="rId1"/></sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
    z.writestr('xl/worksheets/sheet1.xml', b'<?xml version="1.0" encoding="ISO-8859-1"?><!--' +
               b''.join(b'x' * 255 + bytes([48 + (i * 7919) % 10]) for i in range(1 << 14)) +
               f'--><worksheet {NS}><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Jos'.encode() +
               b'\xe9</t></is></c></row></sheetData></worksheet>')


def ods(nome, corpo):
    with zipfile.ZipFile(os.path.join(AQUI, nome), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo('mimetype'), 'application/vnd.oasis.opendocument.spreadsheet')
        z.writestr('content.xml', '<?xml version="1.0" encoding="UTF-8"?><office:document-content '
                   'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                   'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                   'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>'
                   f'<table:table table:name="Plan1">{corpo}</table:table></office:spreadsheet></office:body></office:document-content>')


def celula(tipo, attrs, texto):
    return f'<table:table-cell office:value-type="{tipo}" {attrs}><text:p>{texto}</text:p></table:table-cell>'


# ODS salvo num LibreOffice brasileiro: o texto dos números vem com vírgula decimal.
ods('escritorio_br.ods', '<table:table-row>'
    + celula('date', 'office:date-value="1996-02-04"', '04/02/96')
    + celula('date', 'office:date-value="2026-08-15T18:00:00"', '15/08/2026 18:00')
    + celula('currency', 'office:value="1234.56" office:currency="BRL"', 'R$ 1.234,56')
    + celula('percentage', 'office:value="0.125"', '12,50%')
    + celula('float', 'office:value="1.234"', '1,234')
    + celula('float', 'office:value="1000"', '1.000')
    + celula('float', 'office:value="1.5"', '1.5')
    + celula('time', 'office:time-value="PT36H00M00S"', '36:00:00')
    + celula('string', '', '1.234')
    + '</table:table-row>')
