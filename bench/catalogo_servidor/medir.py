#!/usr/bin/env python3
"""The server catalogue (ondal_catalogo) from the fake account server on loopback.

Back end: for catalogues of 10,000, 50,000 and 100,000 tracks, the whole command (download in
64 KiB pieces with progress, strict read into records, the answer written once, the atomic
offline copy, the settings write) REPS times in one process per size, its phases measured
apart on the same body, and the process's peak resident set. Beside it, in the same run, curl
fetching the same body to a file (the transfer floor a user would reach for), and the ratio.

Page: the real program on the server source with 100,000 tracks; REPS times the root view's
own load (`cargarCatalogo`: heartbeat, ondal_catalogo with its channel, the bridge, the
mapping to tracks in chunks of 256 with a frame between them, categories) from the call to
the state set, and to the list painted. Goal: under 2 s end to end.

Usage: python3 bench/catalogo_servidor/medir.py [build folder]   (after `make build`)
       REPS=5
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "comun"))
import banco  # noqa: E402
from banco import arnes  # noqa: E402

REPS = int(os.environ.get("REPS", "5"))
TAMANOS = (10_000, 50_000, 100_000)

CARGA = banco.guion_carga("""  const pintado = await new Promise((fin) => {
    const mirar = () => {
      const c = window.__rkCatalogo;
      if (c !== d && !c.cargando) requestAnimationFrame(() => fin(performance.now() - t0));
      else requestAnimationFrame(mirar);
    };
    requestAnimationFrame(mirar);
  });
  const c = window.__rkCatalogo;
  listo({ok, estado: tEstado, pintado, pistas: c.pistas.length, categorias: c.categorias.length,
         error: c.error});
""")


def med(v):
    return statistics.median(v)


def curl_una(url, destino):
    """curl to a file; answers (ms, peak KiB of the child)."""
    t0 = time.perf_counter()
    p = subprocess.Popen(["curl", "-s", "-f", "-H", "Accept-Encoding: identity", "-o", destino, url])
    _, estado, uso = os.wait4(p.pid, 0)
    ms = (time.perf_counter() - t0) * 1000
    if estado != 0:
        raise SystemExit("curl falló")
    p.returncode = 0
    return ms, uso.ru_maxrss


def medir_comando(falsa, medidor):
    print(f"Comando ondal_catalogo contra el servidor falso en loopback; mediana de {REPS} ({banco.maquina()})")
    print(f"  {'pistas':>8} {'MB':>6} {'comando':>9} {'curl':>7} {'razón':>6}   "
          f"{'red':>6} {'lectura':>8} {'escritura':>9} {'copia':>6}   {'pico RSS':>9} {'curl RSS':>8}")
    url = falsa.base + "/api/cantarel/catalogo?token=token-bar"
    with tempfile.TemporaryDirectory() as tmp:
        for n in TAMANOS:
            falsa.sembrar(catalogo={"n": n, "videos": n // 50})
            curl_una(url, os.path.join(tmp, "calentar.json"))
            r = subprocess.run([medidor, falsa.base, "token-bar", str(REPS)], capture_output=True, text=True,
                               check=True)
            d = json.loads(r.stdout)
            curls = [curl_una(url, os.path.join(tmp, "curl.json")) for _ in range(REPS)]
            curl_ms = med([c[0] for c in curls])
            curl_rss = max(c[1] for c in curls)
            total = med(d["total_ms"])
            print(f"  {d['pistas']:>8,} {d['bytes'] / 1e6:6.1f} {total:7.0f}ms {curl_ms:5.0f}ms "
                  f"{total / curl_ms:6.2f}   {med(d['red_ms']):4.0f}ms {med(d['lectura_ms']):6.0f}ms "
                  f"{med(d['escritura_ms']):7.0f}ms {med(d['copia_ms']):4.0f}ms   "
                  f"{d['pico_comando_kib'] / 1024:7.0f}MB {curl_rss / 1024:6.0f}MB")
    print("  (red: la petición y el cuerpo solos, que en el servidor falso incluyen armar su JSON; "
          "curl guarda el mismo cuerpo en un archivo)")


def medir_pagina(falsa, programa, n):
    falsa.sembrar(catalogo={"n": n, "videos": n // 50})
    with arnes.Pantalla() as pantalla, arnes.Hogar() as hogar:
        hogar.ajustes_escribir({"fuente": "servidor", "servidor": falsa.base, "token": "token-bar"})
        with arnes.Sesion(pantalla, hogar, programa) as sesion:
            banco.esperar_catalogo(sesion, 300)
            cargas = []
            for _ in range(REPS):
                r = sesion.ejecutar_async(CARGA)
                if "error" in r and r["error"]:
                    raise SystemExit(r["error"])
                cargas.append(r)
    u = cargas[-1]
    print(f"\nCarga de la página con la fuente servidor: {u['pistas']:,} pistas, {u['categorias']} categorías; "
          f"mediana de {REPS} (máx.)")
    for clave, texto in (("estado", "llamada → estado fijado"), ("pintado", "llamada → lista pintada")):
        print(f"  {texto:<26} {med([c[clave] for c in cargas]):7.0f} ms  (máx. {max(c[clave] for c in cargas):.0f})"
              + ("   objetivo < 2000 ms" if clave == "estado" else ""))


def main():
    programa = banco.programa("src", "app", "rukcantarel")
    medidor = banco.programa("bench", "catalogo_servidor", "bench_catalogo_servidor")
    with arnes.CuentaFalsa() as falsa:
        medir_comando(falsa, medidor)
        medir_pagina(falsa, programa, 100_000)


if __name__ == "__main__":
    main()
