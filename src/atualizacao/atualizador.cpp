/*
 * Finds, downloads and installs a newer version of the program from a signed feed. verificar
 * checks the minisign signature of the manifest before parsing it and returns an offer;
 * baixarEInstalar expects such an offer, since it does not check the signature itself. The package
 * goes to a temporary file while escrever hashes it, and gets its final name only after its
 * SHA-256, and its size if declared, match. Both steps compare against maiorAceita, the higher of
 * the running version and the one in the state file, which a finished install updates.
 */
#include "atualizacao/atualizador.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "api/transporte_curl.hpp"
#include "comum/json.hpp"
#include "atualizacao/minisign.hpp"

#ifndef ROZIDUREVO_CHAVE_ATUALIZACAO
#define ROZIDUREVO_CHAVE_ATUALIZACAO ""
#endif

namespace fs = std::filesystem;

namespace {

std::string lerArquivo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string maiorAceita(const ConfigAtualizador& c) {
    // registrarAceita ends the version with a line break, which compararVersoes would refuse, so
    // trailing spaces are cut. With 1.5.0 stored and 1.4.0 running the result is 1.5.0; a missing
    // or malformed record falls back to the running version.
    std::string guardada = lerArquivo(c.arquivoEstado);
    while (!guardada.empty() && std::isspace(static_cast<unsigned char>(guardada.back()))) guardada.pop_back();
    if (guardada.empty() || !compararVersoes(guardada, c.versaoAtual)) return c.versaoAtual;
    return *compararVersoes(guardada, c.versaoAtual) > 0 ? guardada : c.versaoAtual;
}

void registrarAceita(const ConfigAtualizador& c, const std::string& versao) {
    if (c.arquivoEstado.empty()) return;
    std::error_code erro;
    fs::create_directories(c.arquivoEstado.parent_path(), erro);
    // Written beside the target and then renamed, so the old record stays in place until the new
    // one takes its name. Failures are not reported, because the install has already happened by
    // then.
    fs::path temp = c.arquivoEstado;
    temp += ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << versao << '\n';
        if (!f) return;
    }
    fs::rename(temp, c.arquivoEstado, erro);
}

// Base do feed para resolver um endereço de pacote relativo.
std::string resolver(const std::string& feed, const std::string& url) {
    if (url.starts_with("http://") || url.starts_with("https://")) return url;
    auto barra = feed.rfind('/');
    if (url.starts_with('/')) {
        auto inicioHost = feed.find("://");
        auto fimHost = inicioHost == std::string::npos ? std::string::npos : feed.find('/', inicioHost + 3);
        return feed.substr(0, fimHost) + url;
    }
    // barra + 1 keeps the slash: a feed path /a/latest.json with p.bin gives /a/p.bin.
    return feed.substr(0, barra + 1) + url;
}

bool hexa64(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// hex writes lower-case digits and the final check compares text, so an upper-case SHA-256 in the
// manifest must be lowered first.
std::string minusculasAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string hex(const unsigned char* b, std::size_t n) {
    static const char* d = "0123456789abcdef";
    std::string r;
    for (std::size_t i = 0; i < n; ++i) {
        r += d[b[i] >> 4];
        r += d[b[i] & 15];
    }
    return r;
}

bool podeEscrever(const fs::path& executavel) {
    if (executavel.empty()) return false;
    // The rename replaces an entry of the folder, so write access to the file alone is not enough.
    return access(executavel.c_str(), W_OK) == 0 && access(executavel.parent_path().c_str(), W_OK) == 0;
}

std::string nomeSeguro(const std::string& url, const std::string& versao) {
    // /dir/app-2.0.bin?x=1 becomes app-2.0.bin: the last path part without query or fragment,
    // keeping only letters, digits, dot, dash and underscore.
    std::string nome = url.substr(url.rfind('/') + 1);
    nome = nome.substr(0, nome.find_first_of("?#"));
    std::string r;
    for (char c : nome)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') r += c;
    if (r.empty() || r.front() == '.') r = "rozidurevo-" + versao + ".pacote";
    return r;
}

// State shared by baixarEInstalar and escrever, passed through CURLOPT_WRITEDATA. The flags keep
// the reason for a stop, which curl reports only as a write error. evento must point to a function
// object, even an empty one, before the transfer starts.
struct Baixando {
    int fd = -1;
    crypto_hash_sha256_state sha{};
    std::uint64_t recebidos = 0;
    std::uint64_t limite = 0;  // 0: sem limite declarado
    bool iniciou = false;
    bool excedeu = false;
    bool falhaEscrita = false;
    CURL* curl = nullptr;
    const std::function<void(const EventoDownload&)>* evento = nullptr;
    std::stop_token parar;
};

size_t escrever(char* dados, size_t, size_t n, void* ctx) {
    auto* b = static_cast<Baixando*>(ctx);
    // Returning a count other than n makes curl abort the transfer; a cancel is noticed here when
    // the next block arrives.
    if (b->parar.stop_requested()) return 0;
    if (!b->iniciou) {
        b->iniciou = true;
        curl_off_t tamanho = -1;
        curl_easy_getinfo(b->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &tamanho);
        if (*b->evento) (*b->evento)({EventoDownload::Tipo::Started, tamanho > 0 ? static_cast<std::uint64_t>(tamanho) : 0, 0});
    }
    // Tested before writing: with limite 1000 and 900 received, a block of 200 is refused whole.
    if (b->limite && b->recebidos + n > b->limite) {
        b->excedeu = true;
        return 0;
    }
    for (size_t feito = 0; feito < n;) {
        ssize_t w = ::write(b->fd, dados + feito, n - feito);
        if (w <= 0) {
            b->falhaEscrita = true;
            return 0;
        }
        feito += static_cast<size_t>(w);
    }
    crypto_hash_sha256_update(&b->sha, reinterpret_cast<const unsigned char*>(dados), n);
    b->recebidos += n;
    if (*b->evento) (*b->evento)({EventoDownload::Tipo::Progress, 0, n});
    return n;
}

}  // namespace

std::optional<int> compararVersoes(std::string_view a, std::string_view b) {
    auto partir = [](std::string_view v, std::vector<long>& partes, std::string& sufixo) {
        auto traco = v.find('-');
        if (traco != std::string_view::npos) {
            sufixo = std::string(v.substr(traco + 1));
            v = v.substr(0, traco);
            if (sufixo.empty()) return false;
        }
        if (v.empty()) return false;
        std::size_t i = 0;
        while (i <= v.size()) {
            auto fim = v.find('.', i);
            auto parte = v.substr(i, fim == std::string_view::npos ? std::string_view::npos : fim - i);
            // Nine digits at most keep std::stol in range even where long has 32 bits.
            if (parte.empty() || parte.size() > 9) return false;
            for (char c : parte)
                if (c < '0' || c > '9') return false;
            partes.push_back(std::stol(std::string(parte)));
            if (fim == std::string_view::npos) break;
            i = fim + 1;
        }
        return true;
    };
    std::vector<long> pa, pb;
    std::string sa, sb;
    if (!partir(a, pa, sa) || !partir(b, pb, sb)) return std::nullopt;
    while (pa.size() < pb.size()) pa.push_back(0);
    while (pb.size() < pa.size()) pb.push_back(0);
    for (std::size_t i = 0; i < pa.size(); ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    if (sa == sb) return 0;
    // With equal numbers, a version without a suffix ranks above one that has it: 2.0.0 is above
    // 2.0.0-rc, and rc is above beta by plain text order.
    if (sa.empty()) return 1;
    if (sb.empty()) return -1;
    return sa < sb ? -1 : 1;
}

Resultado<std::optional<AtualizacaoDisponivel>> Atualizador::verificar() {
    if (config_.chavePublica.empty()) return falha("atualizações desativadas: nenhuma chave pública nesta compilação");
    auto chave = lerChaveMinisign(config_.chavePublica);
    if (!chave) return std::unexpected(chave.error());
    if (!config_.escopo.permite(config_.enderecoFeed)) return falha("endereço do feed fora do escopo permitido");
    TransporteCurl transporte;
    auto manifesto = transporte.enviar(RequisicaoHttp{"GET", config_.enderecoFeed, {}, {}, {}}, {});
    if (manifesto.status != 200)
        return falha(manifesto.status == 0 ? "o feed de atualizações não respondeu"
                                           : "o feed de atualizações respondeu " + std::to_string(manifesto.status));
    auto assinatura = transporte.enviar(RequisicaoHttp{"GET", config_.enderecoFeed + ".minisig", {}, {}, {}}, {});
    if (assinatura.status != 200) return falha("o feed de atualizações não tem assinatura");
    // The signature covers the raw body, so this must stay ahead of the parse; no field is read
    // from a manifest that fails it.
    if (auto ok = verificarMinisign(manifesto.corpo, assinatura.corpo, *chave); !ok)
        return falha("manifesto de atualização recusado: " + ok.error().mensagem);
    Json j = Json::parse(manifesto.corpo, nullptr, false);
    if (!j.is_object() || !j.contains("version") || !j["version"].is_string())
        return falha("manifesto de atualização sem versão");
    AtualizacaoDisponivel a;
    a.version = j["version"].get<std::string>();
    a.currentVersion = config_.versaoAtual;
    if (j.contains("notes") && j["notes"].is_string()) a.notes = j["notes"].get<std::string>();
    if (j.contains("date") && j["date"].is_string()) a.date = j["date"].get<std::string>();
    if (j.contains("url") && j["url"].is_string()) a.url = resolver(config_.enderecoFeed, j["url"].get<std::string>());
    if (j.contains("size") && j["size"].is_number_unsigned()) a.size = j["size"].get<std::uint64_t>();
    if (j.contains("sha256") && j["sha256"].is_string()) a.sha256 = minusculasAscii(j["sha256"].get<std::string>());
    auto comparacao = compararVersoes(a.version, maiorAceita(config_));
    if (!comparacao) return falha("manifesto de atualização com versão inválida");
    // An empty optional is a success meaning nothing newer. This comes before the package check,
    // so a manifest for the current version does not fail over a missing url or SHA-256.
    if (*comparacao <= 0) return std::optional<AtualizacaoDisponivel>{};
    if (a.url.empty() || !hexa64(a.sha256)) return falha("manifesto de atualização sem pacote ou sem SHA-256");
    return std::optional<AtualizacaoDisponivel>{a};
}

Resultado<ResultadoInstalacao> Atualizador::baixarEInstalar(const AtualizacaoDisponivel& a,
                                                            const std::function<void(const EventoDownload&)>& evento,
                                                            std::stop_token parar) {
    // Compared again because another install may have raised the recorded version since verificar.
    auto comparacao = compararVersoes(a.version, maiorAceita(config_));
    if (!comparacao || *comparacao <= 0) return falha("versão igual ou anterior à já instalada");
    if (!hexa64(a.sha256)) return falha("atualização sem SHA-256");
    if (!config_.escopo.permite(a.url)) return falha("endereço do pacote fora do escopo permitido");
    const bool substituir = podeEscrever(config_.executavel);
    // The temporary file is created in the folder of its final name because rename does not cross
    // file systems.
    fs::path pasta = substituir ? config_.executavel.parent_path() : config_.pastaPacotes;
    std::error_code erroFs;
    fs::create_directories(pasta, erroFs);
    std::string modelo = (pasta / ".rozidurevo-atualizacao-XXXXXX").string();
    int fd = mkstemp(modelo.data());
    if (fd < 0) return falha("não foi possível criar o arquivo temporário da atualização");
    fs::path temp = modelo;
    // Failures from here on must go through this, or the temporary file stays behind.
    auto descartar = [&](std::string mensagem) -> Resultado<ResultadoInstalacao> {
        if (fd >= 0) ::close(fd);
        fd = -1;
        std::error_code e;
        fs::remove(temp, e);
        return falha(std::move(mensagem));
    };

    if (sodium_init() < 0) return descartar("biblioteca de criptografia indisponível");
    Baixando b;
    b.fd = fd;
    b.limite = a.size;
    b.evento = &evento;
    b.parar = parar;
    crypto_hash_sha256_init(&b.sha);
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return descartar("falha ao iniciar o download");
    b.curl = curl.get();
    curl_easy_setopt(curl.get(), CURLOPT_URL, a.url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect could lead to an address that escopo never checked; unfollowed, it ends as a
    // status other than 200.
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 15L);
    // Gives up after 60 seconds below 1 byte per second. No limit is set on the total time, so a
    // slow but moving download can finish.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &escrever);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &b);
    CURLcode rc = curl_easy_perform(curl.get());
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // These causes are tested before rc, since each can make curl return an error and the general
    // message would hide them.
    if (parar.stop_requested()) return descartar("download cancelado");
    if (b.excedeu) return descartar("o pacote baixado é maior que o anunciado no manifesto");
    if (b.falhaEscrita) return descartar("não foi possível gravar o pacote baixado");
    if (rc != CURLE_OK) return descartar("o download da atualização falhou");
    if (status != 200) return descartar("o servidor de atualizações respondeu " + std::to_string(status));
    // With an empty body escrever may not have run; Started is sent here so that it still comes
    // before Finished.
    if (!b.iniciou && evento) evento({EventoDownload::Tipo::Started, 0, 0});
    if (evento) evento({EventoDownload::Tipo::Finished, 0, 0});

    unsigned char resumo[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&b.sha, resumo);
    if ((a.size && b.recebidos != a.size) || hex(resumo, sizeof resumo) != a.sha256)
        return descartar("o pacote baixado não confere com o manifesto assinado");
    // fsync puts the content on disk before the rename gives it its final name; mkstemp creates
    // the file without execute permission, hence fchmod.
    if (::fsync(fd) != 0 || ::fchmod(fd, 0755) != 0) return descartar("não foi possível gravar o pacote baixado");
    ::close(fd);
    // Keeps descartar from closing the same descriptor number again if the rename fails.
    fd = -1;

    ResultadoInstalacao r;
    fs::path final = substituir ? config_.executavel : pasta / nomeSeguro(a.url, a.version);
    fs::rename(temp, final, erroFs);
    if (erroFs) return descartar("não foi possível instalar a atualização: " + erroFs.message());
    r.substituido = substituir;
    if (!substituir) r.pacote = final;
    // Recorded only after the rename, so a failed install can be tried again.
    registrarAceita(config_, a.version);
    return r;
}

std::string_view chavePublicaAtualizacao() { return ROZIDUREVO_CHAVE_ATUALIZACAO; }

std::string enderecoFeedAtualizacao() {
    // An empty variable counts as not set.
    if (const char* v = std::getenv("ROZIDUREVO_FEED_URL"); v && *v) return v;
    return "https://cdn." + std::string(dominioFabricante()) + "/rozidurevo-updates/latest.json";
}
