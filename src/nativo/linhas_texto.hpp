#pragma once
// Linhas de uma janela guardadas num único texto contíguo mais os fins de cada
// linha: uma alocação por janela em vez de uma por linha. Tipo valor comum
// (cópia e movimento); as vistas devolvidas valem enquanto o objeto não muda.
#include <cstddef>
#include <iterator>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

class LinhasTexto {
  public:
    class Iterador {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterador() = default;
        Iterador(const LinhasTexto* dono, std::size_t i) : dono_(dono), i_(i) {}
        std::string_view operator*() const { return (*dono_)[i_]; }
        Iterador& operator++() {
            ++i_;
            return *this;
        }
        Iterador operator++(int) {
            Iterador copia = *this;
            ++i_;
            return copia;
        }
        bool operator==(const Iterador& o) const { return i_ == o.i_; }

      private:
        const LinhasTexto* dono_ = nullptr;
        std::size_t i_ = 0;
    };

    LinhasTexto() = default;
    LinhasTexto(std::initializer_list<std::string_view> linhas) {
        for (auto l : linhas) acrescentar(l);
    }

    std::size_t size() const { return fins_.size(); }
    bool empty() const { return fins_.empty(); }
    std::string_view operator[](std::size_t i) const {
        std::size_t ini = i == 0 ? 0 : fins_[i - 1];
        return std::string_view(texto_).substr(ini, fins_[i] - ini);
    }
    Iterador begin() const { return {this, 0}; }
    Iterador end() const { return {this, fins_.size()}; }

    void reservar(std::size_t linhas) { fins_.reserve(linhas); }
    // Esvazia e guarda a memória, para a próxima janela não alocá-la de novo.
    void limpar() {
        texto_.clear();
        fins_.clear();
    }
    void acrescentar(std::string_view linha) {
        texto_.append(linha);
        fins_.push_back(texto_.size());
    }
    // Como acrescentar, mas a primeira linha é adotada sem cópia: uma linha
    // enorme (um arquivo de uma linha só) não fica na memória duas vezes.
    // `tamanho` corta o fim de `linha` (as quebras).
    void acrescentarMovendo(std::string&& linha, std::size_t tamanho) {
        if (!fins_.empty()) {
            acrescentar(std::string_view(linha).substr(0, tamanho));
            return;
        }
        texto_ = std::move(linha);
        texto_.resize(std::min(tamanho, texto_.size()));
        fins_.push_back(texto_.size());
    }
    // Para montar uma linha aos pedaços: acrescente ao texto() e feche com fecharLinha().
    std::string& texto() { return texto_; }
    void fecharLinha() { fins_.push_back(texto_.size()); }

    std::vector<std::string> paraVetor() const { return {begin(), end()}; }
    bool operator==(const LinhasTexto& o) const = default;

  private:
    std::string texto_;
    std::vector<std::size_t> fins_;
};
