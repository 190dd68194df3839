/*
 * Turns the events of one QR login into PassoQr values that tell the caller what to show and
 * whether to keep polling. A non-empty code in gerado sets ativo_ and opens the polling phase;
 * each ending clears it, after which late results only repeat the stored situation. consultarQr
 * runs one round: the deadline check, then the request, then consultado or falhaAoConsultar.
 */
#include "api/acompanhamento_qr.hpp"

PassoQr AcompanhamentoQr::gerando() {
    codigo_.clear();
    ativo_ = false;
    aplicado_ = false;
    situacao_ = textos_qr::gerando;
    return PassoQr{situacao_, false, false, std::nullopt};
}

PassoQr AcompanhamentoQr::gerado(const QrGerado& qr, Relogio::time_point agora) {
    if (qr.code.empty()) return encerrar(textos_qr::semCodigo);
    codigo_ = qr.code;
    auto validade = std::chrono::duration<double>(validadeQrSegundos(qr.expiresIn));
    // The validity is a count of seconds in double, so the cast to the clock's own tick must be
    // explicit; 120 gives agora plus 120 s.
    prazo_ = agora + std::chrono::duration_cast<Relogio::duration>(validade);
    ativo_ = true;
    aplicado_ = false;
    situacao_ = textos_qr::aguardando;
    return PassoQr{situacao_, true, false, std::nullopt};
}

PassoQr AcompanhamentoQr::falhaAoGerar() { return encerrar(textos_qr::falhaGerar); }

std::optional<PassoQr> AcompanhamentoQr::antesDeConsultar(Relogio::time_point agora) {
    if (!ativo_) return PassoQr{situacao_, false, !aplicado_, std::nullopt};
    // Strict comparison: a poll exactly at prazo_ still goes out.
    if (agora > prazo_) return encerrar(textos_qr::expirado);
    return std::nullopt;
}

PassoQr AcompanhamentoQr::consultado(const EstadoQr& estado) {
    // Depois de encerrado (aprovação já aplicada, expirado, negado) uma
    // resposta atrasada não muda nada.
    if (!ativo_) return PassoQr{situacao_, false, !aplicado_ && situacao_ != textos_qr::gerando, std::nullopt};
    if (estado.status == "scanned") {
        situacao_ = textos_qr::lido;
        return PassoQr{situacao_, true, false, std::nullopt};
    }
    // An approval without an object in data falls through to the last return and polling goes on.
    if (estado.status == "approved" && estado.data.is_object()) {
        ativo_ = false;
        aplicado_ = true;
        situacao_ = textos_qr::autorizado;
        return PassoQr{situacao_, false, false, estado.data};
    }
    if (estado.status == "expired") return encerrar(textos_qr::expirado);
    if (estado.status == "denied") return encerrar(textos_qr::negado);
    return PassoQr{situacao_, true, false, std::nullopt};
}

PassoQr AcompanhamentoQr::falhaAoConsultar(int status) {
    if (!ativo_) return PassoQr{situacao_, false, !aplicado_, std::nullopt};
    if (status == 404) return encerrar(textos_qr::invalido);
    return PassoQr{situacao_, true, false, std::nullopt};
}

// Leaves aplicado_ alone, so while it is false later calls keep offering a new code.
PassoQr AcompanhamentoQr::encerrar(std::string_view texto) {
    ativo_ = false;
    situacao_ = texto;
    return PassoQr{situacao_, false, true, std::nullopt};
}

PassoQr consultarQr(AcompanhamentoQr& a, const ClienteApi& cliente, AcompanhamentoQr::Relogio::time_point agora) {
    if (auto fim = a.antesDeConsultar(agora)) return *fim;
    try {
        return a.consultado(consultarQrLogin(cliente, a.codigo()));
    } catch (const ApiError& e) {
        return a.falhaAoConsultar(e.status());
    } catch (const std::exception&) {
        // 0 never matches the 404 case, so an active session keeps polling.
        return a.falhaAoConsultar(0);
    }
}
