/*
 * Opens a ZIP through libzip, from memory or from disk, and hands out its entries decompressed in
 * pieces. ler() does the work: it finds the entry, checks the declared sizes, then decompresses
 * and counts the bytes that really come out; lerTudo() only gathers its pieces into a string. The
 * running total belongs to the object, so reading the same entry twice counts twice towards the
 * limit. Failures are thrown, while a missing entry is just a false or empty result.
 */
#include "origem/planilha/zip.hpp"

#include <zip.h>

#include <memory>
#include <vector>

#include "comum/erro.hpp"

namespace planilha {

namespace {

[[noreturn]] void invalida() { throw FalhaOperacao("Arquivo de planilha inválido ou corrompido."); }
[[noreturn]] void bomba() {
    throw FalhaOperacao("A planilha descompactada ultrapassa o limite de tamanho suportado.");
}

}  // namespace

bool pareceZip(std::span<const unsigned char> b) {
    return b.size() >= 4 && b[0] == 'P' && b[1] == 'K' && b[2] == 3 && b[3] == 4;
}

ArquivoZip::ArquivoZip(const FonteZip& origem) {
    zip_error_t erro;
    zip_error_init(&erro);
    // The memory source does not copy the bytes, so they must stay valid as long as this object
    // lives.
    zip_source_t* fonte = origem.arquivo.empty()
                              ? zip_source_buffer_create(origem.bytes.data(), origem.bytes.size(), 0, &erro)
                              : zip_source_file_create(origem.arquivo.c_str(), 0, -1, &erro);
    if (!fonte) {
        zip_error_fini(&erro);
        invalida();
    }
    z_ = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
    if (!z_) {
        // The archive takes ownership of the source only when the opening succeeds; on failure it
        // must be released here.
        zip_source_free(fonte);
        zip_error_fini(&erro);
        invalida();
    }
    zip_error_fini(&erro);
}

ArquivoZip::~ArquivoZip() {
    if (z_) zip_discard(z_);
}

bool ArquivoZip::existe(std::string_view nome) const {
    return zip_name_locate(z_, std::string(nome).c_str(), ZIP_FL_NOCASE) >= 0;
}

bool ArquivoZip::ler(std::string_view nome, const std::function<void(const char*, std::size_t)>& receber) {
    const zip_int64_t idx = zip_name_locate(z_, std::string(nome).c_str(), ZIP_FL_NOCASE);
    if (idx < 0) return false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z_, static_cast<zip_uint64_t>(idx), 0, &st) != 0) invalida();
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw FalhaOperacao("A planilha está protegida por senha e não pode ser lida.");
    const std::uint64_t declarado = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    const std::uint64_t compactado = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    if (declarado > kMaxEntradaZip || totalLido_ + declarado > kMaxTotalZip) bomba();
    // Integer ratio: 100 MiB from 100 KiB gives 1024, above 500, and is refused. Entries up to 1
    // MiB are exempt, and a compressed size of 0 counts as 1 to avoid dividing by zero.
    if (declarado > (1u << 20) && declarado / (compactado ? compactado : 1) > kMaxTaxaCompressao) bomba();

    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zip_fopen_index(z_, static_cast<zip_uint64_t>(idx), 0),
                                                      zip_fclose);
    if (!f) {
        if (zip_get_error(z_)->zip_err == ZIP_ER_NOPASSWD || zip_get_error(z_)->zip_err == ZIP_ER_ENCRNOTSUPP)
            throw FalhaOperacao("A planilha está protegida por senha e não pode ser lida.");
        invalida();
    }
    std::vector<char> buf(1u << 18);
    std::uint64_t lidos = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f.get(), buf.data(), buf.size());
        // Errors can surface after earlier pieces were delivered, so receber may have seen part of
        // an entry that then fails.
        if (n < 0) invalida();
        if (n == 0) break;
        lidos += static_cast<std::uint64_t>(n);
        totalLido_ += static_cast<std::uint64_t>(n);
        // O cabeçalho pode mentir: os limites valem para o que de fato sai.
        if (lidos > declarado || lidos > kMaxEntradaZip || totalLido_ > kMaxTotalZip) bomba();
        receber(buf.data(), static_cast<std::size_t>(n));
    }
    return true;
}

std::string ArquivoZip::lerTudo(std::string_view nome, std::size_t limite) {
    std::string r;
    ler(nome, [&](const char* p, std::size_t n) {
        // Exactly limite bytes are still accepted.
        if (r.size() + n > limite) bomba();
        r.append(p, n);
    });
    return r;
}

}  // namespace planilha
