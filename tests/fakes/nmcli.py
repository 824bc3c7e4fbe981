#!/usr/bin/env python3
"""A fake nmcli for the Wi-Fi tests, put first on PATH under the name "nmcli".

It keeps its whole world in the folder it is called from (the folder of argv[0]):
- escenario.json, written by the test:
    {"radio": "enabled" | "disabled",
     "redes": [ {"ssid", "bssid", "senal", "seguridad", "dispositivo"} | "raw terse line", ...],
     "actual": "SSID in use" (optional),
     "fallar": {"radio" | "radio_on" | "lista" | "add" | "up" | "delete": exit code, "senal",
                "colgar" (never answers) or "inundar" (32 MB of list lines, then status 0)},
     "confirmar": false (a bring-up that succeeds but leaves the current network as it was),
     "demora": {step: seconds} (the step answers that late; steps as in "fallar")}
  Object entries are printed as nmcli does with -t -e yes: colons and backslashes escaped,
  IN-USE "*" on the first entry of the current network. Raw lines are printed as they are.
- registro.jsonl, one line per call: {"args", "lc_all", "stdin", "fds", "credencial"}; for a
  bring-up with "passwd-file" the credential file is copied into the record as it was
  handed over: its path, mode and content.
- estado.json, what the calls changed: the radio, the current network and the profiles
  (name, ssid, key management, psk flags).
Unknown argument vectors end with status 2, as nmcli does for a bad command line.
"""
import json
import os
import signal
import stat
import sys
import time

CARPETA = os.path.dirname(os.path.abspath(sys.argv[0]))
LISTA = ["-t", "-e", "yes", "-f", "SSID,BSSID,SIGNAL,SECURITY,IN-USE,DEVICE", "device", "wifi", "list",
         "--rescan", "auto"]


def leer(nombre, omision):
    try:
        with open(os.path.join(CARPETA, nombre)) as f:
            return json.load(f)
    except FileNotFoundError:
        return omision


def escribir(nombre, valor):
    ruta = os.path.join(CARPETA, nombre)
    with open(ruta + ".tmp", "w") as f:
        json.dump(valor, f)
    os.replace(ruta + ".tmp", ruta)


def escapar(texto):
    return texto.replace("\\", "\\\\").replace(":", "\\:")


def fin(escenario, paso):
    """Ends the call as the scenario tells for this step (nothing when it is not told), after
    the step's delay."""
    time.sleep(escenario.get("demora", {}).get(paso, 0))
    como = escenario.get("fallar", {}).get(paso)
    if como is None:
        return
    if como == "senal":
        os.kill(os.getpid(), signal.SIGTERM)
    if como == "colgar":
        while True:
            signal.pause()
    if como == "inundar":
        tanda = "Inundada:AA\\:BB:50:WPA2: :wlan0\n" * 32768
        for _ in range(32 * 1024 * 1024 // len(tanda)):
            sys.stdout.write(tanda)
        sys.exit(0)
    sys.stderr.write(f"Error: fallo de prueba en {paso}.\n")
    sys.exit(int(como))


def registrar(args, credencial=None):
    fds = sorted(int(n) for n in os.listdir("/proc/self/fd"))
    entrada = {"args": args, "lc_all": os.environ.get("LC_ALL"), "stdin": os.readlink("/proc/self/fd/0"),
               "fds": fds, "credencial": credencial}
    with open(os.path.join(CARPETA, "registro.jsonl"), "a") as f:
        f.write(json.dumps(entrada) + "\n")


def lista(escenario, estado):
    actual = estado.get("actual", escenario.get("actual", ""))
    marcada = False
    lineas = []
    for r in escenario.get("redes", []):
        if isinstance(r, str):
            lineas.append(r)
            continue
        en_uso = not marcada and actual and r["ssid"] == actual
        marcada = marcada or en_uso
        campos = [escapar(r["ssid"]), escapar(r.get("bssid", "")), str(r.get("senal", 50)),
                  escapar(r.get("seguridad", "")), "*" if en_uso else " ", escapar(r.get("dispositivo", "wlan0"))]
        lineas.append(":".join(campos))
    return "".join(linea + "\n" for linea in lineas)


def valor_tras(args, clave):
    return args[args.index(clave) + 1] if clave in args and args.index(clave) + 1 < len(args) else None


def main():
    args = sys.argv[1:]
    escenario = leer("escenario.json", {})
    estado = leer("estado.json", {})
    credencial = None
    if args[:4] == ["--wait", "25", "connection", "up"] and "passwd-file" in args:
        ruta = valor_tras(args, "passwd-file")
        try:
            with open(ruta, "rb") as f:
                credencial = {"ruta": ruta, "modo": oct(stat.S_IMODE(os.stat(ruta).st_mode)),
                              "contenido": f.read().decode("utf-8", "replace")}
        except OSError as e:
            credencial = {"ruta": ruta, "error": str(e)}
    registrar(args, credencial)

    perfiles = estado.setdefault("perfiles", [])
    if args == ["radio", "wifi"]:
        fin(escenario, "radio")
        print(estado.get("radio", escenario.get("radio", "enabled")))
    elif args == ["radio", "wifi", "on"]:
        fin(escenario, "radio_on")
        estado["radio"] = "enabled"
    elif args == LISTA:
        fin(escenario, "lista")
        sys.stdout.write(lista(escenario, estado))
    elif args[:6] == ["--wait", "15", "connection", "add", "type", "wifi"]:
        fin(escenario, "add")
        perfiles.append({"nombre": valor_tras(args, "con-name"), "ssid": valor_tras(args, "ssid"),
                         "ifname": valor_tras(args, "ifname"), "key_mgmt": valor_tras(args, "wifi-sec.key-mgmt"),
                         "psk_flags": valor_tras(args, "wifi-sec.psk-flags")})
    elif args[:5] == ["--wait", "25", "connection", "up", "id"]:
        perfil = next((p for p in perfiles if p["nombre"] == args[5]), None)
        if perfil is None:
            sys.stderr.write(f"Error: unknown connection '{args[5]}'.\n")
            sys.exit(10)
        fin(escenario, "up")
        if escenario.get("confirmar", True):
            estado["actual"] = perfil["ssid"]
    elif args[:3] == ["connection", "delete", "id"]:
        fin(escenario, "delete")
        estado["perfiles"] = [p for p in perfiles if p["nombre"] != args[3]]
    else:
        sys.stderr.write("Error: argument '{}' not understood.\n".format(" ".join(args)))
        sys.exit(2)
    escribir("estado.json", estado)


if __name__ == "__main__":
    main()
