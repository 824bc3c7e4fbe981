/*
 * Passes the web resource table to the application; a normal return exits with status 0.
 */
#include "app/aplicacion.h"
#include "shell/recursos.h"

int main() { rk::app::aplicacion_ejecutar(tabla_recursos_web()); }
