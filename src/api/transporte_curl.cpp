#include "api/transporte_curl.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <mutex>
#include <stop_token>
#include <string>

namespace {

void iniciarCurlUmaVez() {
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct ListaCabecalhos {
    curl_slist* lista = nullptr;
    ~ListaCabecalhos() { curl_slist_free_all(lista); }
    // On failure curl returns null and leaves the list as it was, so the old pointer is kept for
    // the destructor to free.
    void acrescentar(const std::string& linha) {
        if (auto nova = curl_slist_append(lista, linha.c_str())) lista = nova;
    }
};

struct Mime {
    curl_mime* mime = nullptr;
    ~Mime() { curl_mime_free(mime); }
};

// Both pointers are borrowed from locals of enviar, so they are valid only during that call.
struct Recepcao {
    RespostaHttp* resposta;
    const std::stop_token* parar;
};

size_t receberCorpo(char* dados, size_t tamanho, size_t n, void* usuario) {
    auto* r = static_cast<Recepcao*>(usuario);
    r->resposta->corpo.append(dados, tamanho * n);
    // Curl treats a count different from what it delivered as a write error and aborts the
    // transfer.
    return tamanho * n;
}

size_t receberCabecalho(char* dados, size_t tamanho, size_t n, void* usuario) {
    auto* r = static_cast<Recepcao*>(usuario);
    // Curl does not end header data with a NUL, so the length has to come from the arguments.
    std::string_view linha(dados, tamanho * n);
    while (!linha.empty() && (linha.back() == '\r' || linha.back() == '\n')) linha.remove_suffix(1);
    if (linha.starts_with("HTTP/")) {
        r->resposta->cabecalhos.clear();  // nova resposta (por exemplo depois de um 100)
        return tamanho * n;
    }
    // The blank line that closes the header block has no colon and is accepted without being
    // stored.
    auto dois = linha.find(':');
    if (dois == std::string_view::npos) return tamanho * n;
    auto nome = linha.substr(0, dois);
    // Splitting at the first colon keeps later ones in the value: "Host: a:80" gives "Host" and
    // "a:80".
    auto valor = linha.substr(dois + 1);
    while (!valor.empty() && (valor.front() == ' ' || valor.front() == '\t')) valor.remove_prefix(1);
    while (!valor.empty() && (valor.back() == ' ' || valor.back() == '\t')) valor.remove_suffix(1);
    r->resposta->cabecalhos.emplace_back(std::string(nome), std::string(valor));
    return tamanho * n;
}

int progresso(void* usuario, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* r = static_cast<Recepcao*>(usuario);
    // A nonzero return makes curl abort with CURLE_ABORTED_BY_CALLBACK, the same code the loop in
    // enviar uses for a stop.
    return r->parar->stop_requested() ? 1 : 0;
}

// Soquetes com close-on-exec: um processo filho (atualizador, reinício) não
// herda conexões abertas.
curl_socket_t abrirSoquete(void*, curlsocktype, curl_sockaddr* endereco) {
#ifdef SOCK_CLOEXEC
    return socket(endereco->family, endereco->socktype | SOCK_CLOEXEC, endereco->protocol);
#else
    return socket(endereco->family, endereco->socktype, endereco->protocol);
#endif
}

bool valorSeguro(std::string_view v) {
    // The explicit length 3 keeps the NUL in the search set. CR or LF would break a header into
    // two lines, and a NUL would cut the text passed as a C string.
    return v.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

struct TransporteCurl::Canal {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    ~Canal() {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
    }
};

TransporteCurl::TransporteCurl() : TransporteCurl(Opcoes{}) {}

TransporteCurl::TransporteCurl(Opcoes opcoes) : opcoes_(opcoes) { iniciarCurlUmaVez(); }

TransporteCurl::~TransporteCurl() = default;

std::unique_ptr<TransporteCurl::Canal> TransporteCurl::pegarCanal() {
    {
        std::lock_guard trava(mutex_);
        // Taking the channel returned last favours the one whose connections have been idle for
        // the shortest time.
        if (!livres_.empty()) {
            auto c = std::move(livres_.back());
            livres_.pop_back();
            return c;
        }
    }
    auto c = std::make_unique<Canal>();
    c->easy = curl_easy_init();
    c->multi = curl_multi_init();
    // If only one handle was created, the Canal destructor frees it on this return.
    if (!c->easy || !c->multi) return nullptr;
    return c;
}

void TransporteCurl::devolverCanal(std::unique_ptr<Canal> canal) {
    std::lock_guard trava(mutex_);
    livres_.push_back(std::move(canal));
}

RespostaHttp TransporteCurl::enviar(const RequisicaoHttp& req, std::stop_token parar) {
    RespostaHttp resposta;
    if (parar.stop_requested()) {
        resposta.falha = "cancelada";
        return resposta;
    }
    for (const auto& [nome, valor] : req.cabecalhos) {
        if (!valorSeguro(nome) || !valorSeguro(valor) || nome.find(':') != std::string::npos) {
            resposta.falha = "cabeçalho inválido";
            return resposta;
        }
    }
    if (!valorSeguro(req.metodo) || req.metodo.find(' ') != std::string::npos) {
        resposta.falha = "método inválido";
        return resposta;
    }
    // Um proxy só serve de túnel para https: em http ele leria tudo em claro.
    if (req.proxy && !req.url.starts_with("https://")) {
        resposta.falha = "proxy só para https";
        return resposta;
    }
    auto canal = pegarCanal();
    if (!canal) {
        resposta.falha = "libcurl indisponível";
        return resposta;
    }
    CURL* e = canal->easy;
    curl_easy_reset(e);
    Recepcao recepcao{&resposta, &parar};

    curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Sem proxy o texto vazio desliga também http_proxy, all_proxy e afins do
    // ambiente; com proxy, só túnel CONNECT (o TLS vai de ponta a ponta).
    curl_easy_setopt(e, CURLOPT_PROXY, req.proxy ? req.proxy->c_str() : "");
    if (req.proxy) {
        curl_easy_setopt(e, CURLOPT_HTTPPROXYTUNNEL, 1L);
        curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    }
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, opcoes_.segundosConexao);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, opcoes_.segundosSemProgresso);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, abrirSoquete);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, receberCorpo);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &recepcao);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, receberCabecalho);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &recepcao);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, progresso);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &recepcao);

    ListaCabecalhos cabecalhos;
    bool temTipo = false;
    for (const auto& [nome, valor] : req.cabecalhos) {
        cabecalhos.acrescentar(nome + ": " + valor);
        if (mesmoNomeCabecalho(nome, "Content-Type")) temTipo = true;
    }
    cabecalhos.acrescentar("Expect:");  // sem a espera de "100 Continue" em corpos grandes

    Mime mime;
    if (req.formulario) {
        mime.mime = curl_mime_init(e);
        for (const auto& p : *req.formulario) {
            curl_mimepart* parte = curl_mime_addpart(mime.mime);
            curl_mime_name(parte, p.nome.c_str());
            curl_mime_data(parte, p.valor.data(), p.valor.size());
            if (!p.nomeArquivo.empty()) curl_mime_filename(parte, p.nomeArquivo.c_str());
            if (!p.tipoConteudo.empty()) curl_mime_type(parte, p.tipoConteudo.c_str());
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, mime.mime);
        if (req.metodo != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.metodo.c_str());
    } else if (req.corpo || req.metodo == "POST") {
        static const std::string vazio;
        const std::string& corpo = req.corpo ? *req.corpo : vazio;
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, corpo.c_str());
        if (!temTipo) cabecalhos.acrescentar("Content-Type:");
        if (req.metodo != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.metodo.c_str());
    } else if (req.metodo == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        if (req.metodo != "GET") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.metodo.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, cabecalhos.lista);

    // A transferência roda no multi do canal (que guarda as conexões abertas);
    // um pedido de parada acorda a espera na hora.
    CURLM* m = canal->multi;
    CURLcode resultado = CURLE_OK;
    if (curl_multi_add_handle(m, e) != CURLM_OK) {
        resposta.falha = "libcurl recusou a requisição";
        devolverCanal(std::move(canal));
        return resposta;
    }
    {
        std::stop_callback acordar(parar, [m] { curl_multi_wakeup(m); });
        bool terminou = false;
        while (!terminou) {
            int ativos = 0;
            if (curl_multi_perform(m, &ativos) != CURLM_OK) {
                resultado = CURLE_FAILED_INIT;
                break;
            }
            int restantes = 0;
            while (CURLMsg* msg = curl_multi_info_read(m, &restantes)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) {
                    resultado = msg->data.result;
                    terminou = true;
                }
            }
            if (terminou) break;
            if (parar.stop_requested()) {
                resultado = CURLE_ABORTED_BY_CALLBACK;
                break;
            }
            curl_multi_poll(m, nullptr, 0, 1000, nullptr);
        }
    }
    curl_multi_remove_handle(m, e);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(e, CURLOPT_MIMEPOST, nullptr);

    if (resultado == CURLE_OK) {
        long codigo = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &codigo);
        resposta.status = static_cast<int>(codigo);
        if (resposta.status == 0) resposta.falha = "resposta sem status";
    } else {
        resposta.status = 0;
        resposta.falha = curl_easy_strerror(resultado);
        resposta.corpo.clear();
        resposta.cabecalhos.clear();
    }
    devolverCanal(std::move(canal));
    return resposta;
}
