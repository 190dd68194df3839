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
