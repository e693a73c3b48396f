// The one handler template behind every catalogue syntax.
//
// A handler receives the host's call record, the component and the argument array (one pointer
// per declared parameter), clears the error object left by an earlier call, calls the member, hands
// the result to the host through the result slot with the signature's result code, releases its own
// copy of the result, and returns 0. Failures travel through the component's error object, never
// through the return value, and no exception leaves a handler.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "frame/composante.h"
#include "frame/converters.h"
#include "frame/lectures.h"

namespace yv::cat {

template <int R, int... P>
struct Handler {
    using Member = ResultT<R> (CComposanteStandard::*)(ParamT<P>...);

    template <Member M>
    static int Call(host::STJXAppel* pAppel, CComposanteStandard* pclCompo, void** ppArgs) {
        pclCompo->RAZError();
        try {
            Invoke<M>(pAppel, pclCompo, ppArgs, std::index_sequence_for<Conv<P>...>{});
        } catch (const std::bad_alloc&) {
            pclCompo->RaiseErrorNoMemory();
        } catch (...) {
            pclCompo->RaiseErrorInterne();
        }
        return 0;
    }

  private:
    template <Member M, std::size_t... I>
    static void Invoke(host::STJXAppel* pAppel, CComposanteStandard* pclCompo, void** ppArgs,
                       std::index_sequence<I...>) {
        if constexpr (R == 0) {
            (pclCompo->*M)(Conv<P>::Get(ppArgs[I])...);
        } else {
            ResultT<R> resultat = (pclCompo->*M)(Conv<P>::Get(ppArgs[I])...);
            Conv<R>::Put(pAppel, resultat, R);
        }  // the library's copy of a string or buffer result is released here
    }
};

}  // namespace yv::cat
