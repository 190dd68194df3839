/*
 * Maps command names to calls on a HostArquivos, with JSON on both sides. chamarHost() finds the
 * entry in kComandos, lets its preparer read the typed arguments through Argumentos, and gets back
 * a closure holding those values. The closure runs only if Argumentos recorded no error;
 * comoJson() then turns its result into JSON or passes the error on. comandosHost() derives its
 * list from the same table, so a new entry there is enough to register a command.
 */
#include "nativo/registro_comandos.hpp"

#include <functional>
#include <type_traits>

namespace {

// Leitura tipada dos argumentos de um comando. O primeiro problema encontrado
// fica em erro_ e as leituras seguintes não mudam nada.
class Argumentos {
  public:
    // A null registry counts as an empty one, so a command without required arguments would accept
    // it. registro_ is a reference: the JSON must outlive this object.
    Argumentos(std::string_view comando, const Json& registro)
        : comando_(comando), registro_(registro) {
        if (!registro_.is_object() && !registro_.is_null())
            erro_ = "Argumentos inválidos para " + comando_ +
                    ": esperado um registro de argumentos nomeados";
    }

    // On a problem the empty string is just a placeholder; chamarHost() looks at erro() before the
    // value can be used.
    std::string texto(std::string_view nome) {
        const Json* v = obrigatorio(nome);
        if (!v) return {};
        if (!v->is_string()) return invalido(nome, "texto"), std::string();
        return v->get<std::string>();
    }

    std::uint64_t inteiro(std::string_view nome) {
        const Json* v = obrigatorio(nome);
        return v ? inteiroDe(*v, nome) : 0;
    }

    // Absent and null both give nullopt, which stays distinct from an explicit 0.
    std::optional<std::uint64_t> inteiroOpcional(std::string_view nome) {
        const Json* v = opcional(nome);
        if (!v) return std::nullopt;
        return inteiroDe(*v, nome);
    }

    // A missing or null "opcoes" or "encoding" leaves the defaults of OpcoesLeitura in place.
    // Other keys inside the registry are ignored.
    OpcoesLeitura opcoes() {
        OpcoesLeitura o;
        const Json* v = opcional("opcoes");
        if (!v) return o;
        if (!v->is_object()) return invalido("opcoes", "um registro"), o;
        auto enc = v->find("encoding");
        if (enc == v->end() || enc->is_null()) return o;
        if (!enc->is_string()) return invalido("opcoes.encoding", "texto"), o;
        o.encoding = enc->get<std::string>();
        return o;
    }

    std::vector<unsigned char> bytes(std::string_view nome) {
        std::vector<unsigned char> saida;
        const Json* v = obrigatorio(nome);
        if (!v) return saida;
        if (!v->is_array()) return invalido(nome, "uma lista de inteiros de 0 a 255"), saida;
        saida.reserve(v->size());
        for (const auto& item : *v) {
            // The type test must come first, because get<std::uint64_t>() would convert a negative
            // number or a fraction. [0, 255] passes; 256, -1 and 1.5 are refused.
            if (!ehInteiroSemSinal(item) || item.get<std::uint64_t>() > 255)
                return invalido(nome, "uma lista de inteiros de 0 a 255"), saida;
            saida.push_back(static_cast<unsigned char>(item.get<std::uint64_t>()));
        }
        return saida;
    }

    const std::optional<std::string>& erro() const { return erro_; }

  private:
    // Parsed non-negative numbers are stored as unsigned, but values built in code from an int are
    // signed, so both forms are accepted. A float such as 5.0 is not.
    static bool ehInteiroSemSinal(const Json& v) {
        return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
    }

    std::uint64_t inteiroDe(const Json& v, std::string_view nome) {
        if (!ehInteiroSemSinal(v)) return invalido(nome, "um inteiro sem sinal"), 0;
        return v.get<std::uint64_t>();
    }

    // Null is treated as absent. The pointer refers into registro_ and is not a copy.
    const Json* procurar(std::string_view nome) const {
        if (!registro_.is_object()) return nullptr;
        auto it = registro_.find(std::string(nome));
        return it == registro_.end() || it->is_null() ? nullptr : &*it;
    }

    // Returning null once an error exists keeps the first message: if "caminho" and "inicio" are
    // both missing, the one read first is named.
    const Json* obrigatorio(std::string_view nome) {
        if (erro_) return nullptr;
        const Json* v = procurar(nome);
        if (!v) erro_ = "Argumento ausente em " + comando_ + ": " + std::string(nome);
        return v;
    }

    const Json* opcional(std::string_view nome) { return erro_ ? nullptr : procurar(nome); }

    void invalido(std::string_view nome, std::string_view tipo) {
        if (!erro_)
            erro_ = "Argumento inválido em " + comando_ + ": " + std::string(nome) + " deve ser " +
                    std::string(tipo);
    }

    std::string comando_;
    const Json& registro_;
    std::optional<std::string> erro_;
};

// A void success becomes JSON null. The two record types go through paraJson(), which fixes their
// field names; other results are moved into the Json constructor.
template <class T>
Resultado<Json> comoJson(Resultado<T>&& r) {
    if (!r) return std::unexpected(std::move(r.error()));
    if constexpr (std::is_same_v<T, void>) {
        return Json(nullptr);
    } else if constexpr (std::is_same_v<T, InfoArquivo> || std::is_same_v<T, JanelaLinhas>) {
        return paraJson(*r);
    } else {
        return Json(std::move(*r));
    }
}

using Execucao = std::function<Resultado<Json>(HostArquivos&)>;
// Lê e confere os argumentos; devolve a execução do comando, que só roda se
// nenhum argumento faltou ou veio com tipo errado.
using Preparo = Execucao (*)(Argumentos&);

struct Comando {
    std::string_view nome;
    Preparo preparar;
};

// Each preparer reads its arguments into locals in the order that decides which problem is
// reported first. Closures capture by value because those locals are gone when the preparer
// returns. The strings passed to Argumentos are the names callers must use, so renaming one breaks
// them.
const Comando kComandos[] = {
    {"arquivo_info",
     [](Argumentos& a) -> Execucao {
         auto caminho = a.texto("caminho");
         auto opcoes = a.opcoes();
         return [=](HostArquivos& h) { return comoJson(h.info(caminho, opcoes)); };
     }},
    {"arquivo_ler_linhas",
     [](Argumentos& a) -> Execucao {
         auto caminho = a.texto("caminho");
         auto inicio = a.inteiro("inicio");
         auto quantidade = a.inteiro("quantidade");
         auto opcoes = a.opcoes();
         return [=](HostArquivos& h) {
             return comoJson(h.lerLinhas(caminho, inicio, quantidade, opcoes));
         };
     }},
    {"arquivo_ler_texto",
     [](Argumentos& a) -> Execucao {
         auto caminho = a.texto("caminho");
         auto limite = a.inteiroOpcional("limiteBytes");
         auto opcoes = a.opcoes();
         return [=](HostArquivos& h) { return comoJson(h.lerTexto(caminho, limite, opcoes)); };
     }},
    {"arquivo_ler_bytes",
     [](Argumentos& a) -> Execucao {
         auto caminho = a.texto("caminho");
         auto limite = a.inteiroOpcional("limiteBytes");
         return [=](HostArquivos& h) { return comoJson(h.lerBytes(caminho, limite)); };
     }},
    {"arquivo_salvar_bytes",
     [](Argumentos& a) -> Execucao {
         auto caminho = a.texto("caminho");
         auto conteudo = a.bytes("conteudo");
         // The byte list is moved into the closure; [=] would copy the whole content.
         return [caminho, conteudo = std::move(conteudo)](HostArquivos& h) {
             return comoJson(h.salvarBytes(caminho, conteudo));
         };
     }},
    {"arquivo_amostra_bruta",
     [](Argumentos& a) -> Execucao {
         auto caminho = a.texto("caminho");
         auto bytes = a.inteiroOpcional("bytes");
         return [=](HostArquivos& h) { return comoJson(h.amostraBruta(caminho, bytes)); };
     }},
};

}  // namespace

const std::vector<std::string_view>& comandosHost() {
    // Built once, on the first call. The views point at string literals, so they stay valid for
    // the whole run.
    static const std::vector<std::string_view> nomes = [] {
        std::vector<std::string_view> v;
        for (const auto& c : kComandos) v.push_back(c.nome);
        return v;
    }();
    return nomes;
}

Resultado<Json> chamarHost(HostArquivos& host, std::string_view nome, const Json& argumentos) {
    // Names are compared exactly and the first match wins, so a duplicate entry further down would
    // never be reached.
    for (const auto& c : kComandos) {
        if (c.nome != nome) continue;
        Argumentos a(nome, argumentos);
        Execucao executar = c.preparar(a);
        // Must stand between preparing and running: after an error the closure may hold
        // placeholders such as "" or 0.
        if (a.erro()) return falha(*a.erro());
        return executar(host);
    }
    return falha("Comando desconhecido: " + std::string(nome));
}

// Same call, bound to the host returned by hostArquivosDisco().
Resultado<Json> chamarHost(std::string_view nome, const Json& argumentos) {
    return chamarHost(hostArquivosDisco(), nome, argumentos);
}

Json paraJson(const InfoArquivo& info) {
    Json j = Json::object();
    j["caminho"] = info.caminho;
    j["nome"] = info.nome;
    j["extensao"] = info.extensao;
    j["tamanho"] = info.tamanho;
    j["encoding"] = info.encoding;
    j["bom"] = info.bom;
    // An empty optional becomes null, so an unknown line count is not confused with 0.
    j["linhas"] = info.linhas ? Json(*info.linhas) : Json(nullptr);
    j["binario"] = info.binario;
    return j;
}

Json paraJson(const JanelaLinhas& janela) {
    Json linhas = Json::array();
    // The views into janela are copied to strings, so the JSON does not depend on the window's
    // lifetime.
    for (std::string_view l : janela.linhas) linhas.push_back(std::string(l));
    Json j = Json::object();
    j["linhas"] = std::move(linhas);
    j["inicio"] = janela.inicio;
    // The key is spelled tem_mais although the member is temMais; receivers rely on the key.
    j["tem_mais"] = janela.temMais;
    j["encoding"] = janela.encoding;
    return j;
}
