// Atualizador contra o servidor local servindo um feed (--feed): assinatura
// minisign, hash do pacote, versão que não volta, feed que não responde.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apoio/pasta_temporaria.hpp"
#include "apoio/servidor_local.hpp"
#include "atualizacao/atualizador.hpp"
#include "atualizacao/minisign.hpp"
#include "comum/json.hpp"

namespace fs = std::filesystem;

namespace {

// Par de chaves minisign para os testes (a chave secreta nunca sai daqui).
struct ChaveDeTeste {
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    // Goes into both the public key and the signatures, tying one to the other. It is random, so
    // two instances in a test act as different signers.
    unsigned char id[8];
    ChaveDeTeste() {
        // libsodium must be initialised before keys or random bytes are requested. A repeated call
        // returns 1, so only a negative value is a failure.
        if (sodium_init() < 0) throw std::runtime_error("sodium");
        crypto_sign_keypair(pk, sk);
        randombytes_buf(id, sizeof id);
    }
    // A linha de 56 caracteres; `arquivo` dá o .pub inteiro em Base64 (152).
    std::string publica(bool arquivo = false) const {
        // The key is 2 + 8 + 32 = 42 bytes, which Base64 turns into exactly 56 characters with no
        // padding.
        std::string bytes = "Ed" + std::string(reinterpret_cast<const char*>(id), 8) +
                            std::string(reinterpret_cast<const char*>(pk), 32);
        std::string linha = paraBase64(bytes);
        if (!arquivo) return linha;
        // The file text is a 56-character comment line with its newline, the 56-character key and
        // a final newline: 113 bytes, hence 152 Base64 characters.
        return paraBase64("untrusted comment: minisign public key 0123456789ABCDEF\n" + linha + "\n");
    }
    // Builds a complete signature text of four lines: a free comment, the signature of the
    // message, the trusted comment and a second signature protecting that comment. preHash picks
    // between signing a hash of the message and signing the message itself.
    std::string assinar(std::string_view msg, bool preHash = true, std::string comentario = "timestamp:1") const {
        unsigned char sig[crypto_sign_BYTES];
        if (preHash) {
            unsigned char h[crypto_generichash_BYTES_MAX];
            // The pre-hashed form signs the 64-byte BLAKE2b digest instead of the message.
            crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), nullptr, 0);
            crypto_sign_detached(sig, nullptr, h, sizeof h, sk);
        } else {
            crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(msg.data()), msg.size(), sk);
        }
        // The tag tells the verifier which form was signed: "ED" for the hash, "Ed" for the raw
        // message. It has to agree with the branch taken above or verification fails.
        std::string linha = std::string(preHash ? "ED" : "Ed") + std::string(reinterpret_cast<const char*>(id), 8) +
                            std::string(reinterpret_cast<const char*>(sig), sizeof sig);
        // The second signature covers the first one followed by the comment, so changing the
        // comment or moving it to another signature breaks it.
        std::string coberto = std::string(reinterpret_cast<const char*>(sig), sizeof sig) + comentario;
        unsigned char global[crypto_sign_BYTES];
        crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(coberto.data()), coberto.size(), sk);
        return "untrusted comment: assinatura de teste\n" + paraBase64(linha) + "\ntrusted comment: " + comentario +
               "\n" + paraBase64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n";
    }
};

std::string sha256hex(std::string_view dados) {
    unsigned char h[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(dados.data()), dados.size());
    static const char* d = "0123456789abcdef";
    std::string r;
    // High half first: byte 0x1f gives d[1] and d[15], that is "1f". The bytes are read as
    // unsigned so that the shifted index stays within 0 to 15.
    for (unsigned char c : h) r += {d[c >> 4], d[c & 15]};
    return r;
}

// Replaces any earlier content. Binary mode keeps the bytes equal to those hashed and signed, and
// the temporary stream closes at the end of the statement, so the file is complete before the
// server can be asked for it.
void escrever(const fs::path& p, std::string_view conteudo) { std::ofstream(p, std::ios::binary) << conteudo; }
std::string ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}


// Publica um manifesto assinado e o pacote na pasta do feed.
void publicar(const fs::path& feed, const ChaveDeTeste& chave, const std::string& versao, const std::string& pacote) {
    escrever(feed / "pacote.bin", pacote);
    // Size and hash are taken from the same bytes just written, so a freshly published feed is
    // consistent. Tests that need a mismatch overwrite a file afterwards.
    Json m{{"version", versao}, {"notes", "Novidades"}, {"date", "2026-12-01"}, {"url", "pacote.bin"},
           {"size", pacote.size()}, {"sha256", sha256hex(pacote)}};
    // Serialised once, because the signature covers exact bytes: the text written and the text
    // signed must be the same string.
    std::string texto = m.dump();
    escrever(feed / "latest.json", texto);
    escrever(feed / "latest.json.minisig", chave.assinar(texto));
}

struct Cenario {
    ChaveDeTeste chave;
    // Both folders are declared before the server because members are initialised in order and the
    // server needs the feed path. Destruction runs in reverse, so the server goes before the
    // folder it serves.
    PastaTemporaria feed{"rozidurevo-atualizacao"}, local{"rozidurevo-atualizacao"};
    teste::ServidorLocal servidor{{"--feed", feed.caminho().string()}};
    // Returns a configuration that should work, and tests alter one field of their copy to provoke
    // a refusal. With 0.3.0 as the current version, a published version must be higher to be
    // offered. The server has to be running, since its address and port are read here.
    ConfigAtualizador config() const {
        ConfigAtualizador c;
        c.enderecoFeed = servidor.url() + "/rozidurevo-updates/latest.json";
        c.chavePublica = chave.publica(true);
        c.versaoAtual = "0.3.0";
        c.arquivoEstado = local.caminho() / "estado" / "aceita.txt";
        c.executavel = local.caminho() / "rozidurevo";
        c.pastaPacotes = local.caminho() / "pacotes";
        // Allows just this scheme, host and port, the port being whichever one the server got.
        c.escopo = EscopoHttp({{"http", "127.0.0.1", servidor.porta()}});
        return c;
    }
};

}  // namespace

TEST(Minisign, AssinaturasValidasEAdulteradas) {
    ChaveDeTeste chave, outra;
    auto pub = lerChaveMinisign(chave.publica());
    ASSERT_TRUE(pub);
    auto pubArquivo = lerChaveMinisign(chave.publica(true));
    ASSERT_TRUE(pubArquivo);
    EXPECT_EQ(chave.publica(true).size(), 152u);
    EXPECT_EQ(chave.publica().size(), 56u);
    EXPECT_TRUE(verificarMinisign("mensagem", chave.assinar("mensagem"), *pub));
    // Covers the other pair of forms: an unhashed signature checked with a key read from the
    // whole-file encoding.
    EXPECT_TRUE(verificarMinisign("mensagem", chave.assinar("mensagem", false), *pubArquivo));
    EXPECT_FALSE(verificarMinisign("mensagen", chave.assinar("mensagem"), *pub));
    EXPECT_FALSE(verificarMinisign("mensagem", outra.assinar("mensagem"), *pub));
    std::string s = chave.assinar("mensagem");
    auto pos = s.find("timestamp:1");
    // The message and its own signature remain intact, so this can be caught only through the
    // second signature. The replacement spans the 11 characters of "timestamp:1".
    s.replace(pos, 11, "timestamp:2");  // comentário confiável trocado
    EXPECT_FALSE(verificarMinisign("mensagem", s, *pub));
    EXPECT_FALSE(verificarMinisign("mensagem", "lixo", *pub));
    EXPECT_FALSE(lerChaveMinisign("curta"));
}

TEST(Atualizador, ComparaVersoes) {
    EXPECT_EQ(compararVersoes("0.3.0", "0.3.0"), 0);
    // Parts compare as numbers: 10 is greater than 9, whereas comparing as text would put "0.10.0"
    // below "0.9.9".
    EXPECT_EQ(compararVersoes("0.10.0", "0.9.9"), 1);
    // A missing part counts as zero, and in the next case a pre-release suffix ranks below the
    // plain version.
    EXPECT_EQ(compararVersoes("1.0", "1.0.0"), 0);
    EXPECT_EQ(compararVersoes("1.0.0-beta", "1.0.0"), -1);
    EXPECT_EQ(compararVersoes("0.2.9", "0.3.0"), -1);
    EXPECT_FALSE(compararVersoes("1.x", "1.0"));
    EXPECT_FALSE(compararVersoes("", "1.0"));
    EXPECT_FALSE(compararVersoes("1..0", "1.0"));
}

TEST(Atualizador, AtualizacaoBoaTrocaOExecutavelENaoVoltaVersao) {
    Cenario c;
    const std::string pacote(200000, 'n');
    publicar(c.feed.caminho(), c.chave, "0.9.0", pacote);
    escrever(c.local.caminho() / "rozidurevo", "versao velha");
    Atualizador atualizador(c.config());
    auto r = atualizador.verificar();
    ASSERT_TRUE(r) << r.error().mensagem;
    ASSERT_TRUE(*r);
    EXPECT_EQ((*r)->version, "0.9.0");
    EXPECT_EQ((*r)->currentVersion, "0.3.0");
    EXPECT_EQ((*r)->notes, "Novidades");
    std::uint64_t anunciado = 0, recebido = 0;
    int finais = 0;
    auto instalado = atualizador.baixarEInstalar(**r, [&](const EventoDownload& e) {
        // Started announces the total and Progress reports one piece at a time. The pieces are
        // summed because their number is not fixed, and the sum must equal the announced size.
        // Finished has to arrive exactly once.
        if (e.tipo == EventoDownload::Tipo::Started) anunciado = e.contentLength;
        if (e.tipo == EventoDownload::Tipo::Progress) recebido += e.chunkLength;
        if (e.tipo == EventoDownload::Tipo::Finished) ++finais;
    });
    ASSERT_TRUE(instalado) << instalado.error().mensagem;
    EXPECT_TRUE(instalado->substituido);
    EXPECT_EQ(anunciado, pacote.size());
    EXPECT_EQ(recebido, pacote.size());
    EXPECT_EQ(finais, 1);
    EXPECT_EQ(ler(c.local.caminho() / "rozidurevo"), pacote);
    // The old file was created by an ordinary stream, which does not set the execute bit, so the
    // bit must come from the installation.
    EXPECT_EQ(fs::status(c.local.caminho() / "rozidurevo").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    // A mesma versão, ou uma menor que a já aceita (mesmo assinada), não é oferecida.
    auto denovo = atualizador.verificar();
    ASSERT_TRUE(denovo);
    // The configuration still says 0.3.0, so comparing with it alone would offer 0.9.0 again. The
    // refusal has to come from the version already accepted.
    EXPECT_FALSE(*denovo);
    // 0.5.0 lies above the configured 0.3.0 but below the accepted 0.9.0, and its signature is
    // valid.
    publicar(c.feed.caminho(), c.chave, "0.5.0", "pacote antigo");
    auto antiga = atualizador.verificar();
    ASSERT_TRUE(antiga);
    EXPECT_FALSE(*antiga);
    // Nem instalada à força.
    AtualizacaoDisponivel forcada = **r;
    // Reuses the earlier offer with a lower version and goes straight to installation, without
    // passing through verificar().
    forcada.version = "0.5.0";
    EXPECT_FALSE(atualizador.baixarEInstalar(forcada, {}));
}

TEST(Atualizador, PacoteAdulteradoChaveErradaEFeedMudo) {
    Cenario c;
    publicar(c.feed.caminho(), c.chave, "0.4.0", "pacote bom");
    escrever(c.local.caminho() / "rozidurevo", "original");

    // Pacote trocado depois de assinado: recusado, nada muda, nada sobra.
    escrever(c.feed.caminho() / "pacote.bin", "pacote mau");
    Atualizador atualizador(c.config());
    auto r = atualizador.verificar();
    // The check still succeeds because the manifest and its signature are untouched; the package
    // is compared with them only on installation. Both texts have 10 bytes, so the size agrees and
    // the hash alone gives the swap away.
    ASSERT_TRUE(r && *r);
    auto instalado = atualizador.baixarEInstalar(**r, {});
    ASSERT_FALSE(instalado);
    EXPECT_EQ(instalado.error().mensagem, "o pacote baixado não confere com o manifesto assinado");
    EXPECT_EQ(ler(c.local.caminho() / "rozidurevo"), "original");
    // Looks for leftovers beside the executable: no name containing ".rozidurevo-" may remain
    // after a refused package.
    for (const auto& e : fs::directory_iterator(c.local.caminho())) EXPECT_EQ(e.path().filename().string().find(".rozidurevo-"), std::string::npos);

    // Manifesto alterado depois de assinado.
    escrever(c.feed.caminho() / "latest.json", ler(c.feed.caminho() / "latest.json") + " ");
    // The added space leaves the JSON with the same meaning, so the refusal must rest on the
    // signed bytes and not on the content.
    auto alterado = atualizador.verificar();
    ASSERT_FALSE(alterado);
    EXPECT_NE(alterado.error().mensagem.find("recusado"), std::string::npos);

    // Assinado por outra chave.
    publicar(c.feed.caminho(), c.chave, "0.4.0", "pacote bom");
    // The feed was just republished in good order, which leaves the configured key as the one
    // thing that does not fit.
    ChaveDeTeste outra;
    auto cfg = c.config();
    cfg.chavePublica = outra.publica();
    auto errada = Atualizador(cfg).verificar();
    ASSERT_FALSE(errada);
    EXPECT_NE(errada.error().mensagem.find("outra chave"), std::string::npos);

    // Feed que não responde.
    cfg = c.config();
    // The configuration is taken before stopping because config() asks the server for its address
    // and port.
    c.servidor.parar();
    auto mudo = Atualizador(cfg).verificar();
    ASSERT_FALSE(mudo);
    EXPECT_EQ(mudo.error().mensagem, "o feed de atualizações não respondeu");
}

TEST(Atualizador, SemPermissaoEntregaOPacoteAoInstalador) {
    Cenario c;
    publicar(c.feed.caminho(), c.chave, "1.0.0", "pacote do sistema");
    auto cfg = c.config();
    // With no executable to replace, installation still succeeds: substituido is false and the
    // verified package is left in pastaPacotes under its own file name for the caller to hand on.
    cfg.executavel.clear();  // arquivo do aplicativo que não é do usuário
    Atualizador atualizador(cfg);
    auto r = atualizador.verificar();
    ASSERT_TRUE(r && *r);
    auto instalado = atualizador.baixarEInstalar(**r, {});
    ASSERT_TRUE(instalado) << instalado.error().mensagem;
    EXPECT_FALSE(instalado->substituido);
    EXPECT_EQ(instalado->pacote, c.local.caminho() / "pacotes" / "pacote.bin");
    EXPECT_EQ(ler(instalado->pacote), "pacote do sistema");
}

TEST(Atualizador, FeedForaDoEscopoESemChave) {
    Cenario c;
    auto cfg = c.config();
    // The feed is up and correctly signed, but its address is not among the permitted ones, so the
    // check must fail.
    cfg.escopo = EscopoHttp({{"https", "cdn.exemplo.test", std::nullopt}});
    EXPECT_FALSE(Atualizador(cfg).verificar());
    cfg = c.config();
    // A missing key must make the check fail; it does not mean that signatures are skipped.
    cfg.chavePublica.clear();
    EXPECT_FALSE(Atualizador(cfg).verificar());
}
