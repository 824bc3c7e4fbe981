// A test CA and a server certificate, made with openssl each time a fake starts: for
// 127.0.0.1 and localhost unless the fake names its own hosts (the cover services' fake
// names the real services' hosts). Nothing trusts the CA unless a test hands its file to
// the client.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';

function openssl(args, carpeta) {
  execFileSync('openssl', args, { cwd: carpeta, stdio: ['ignore', 'ignore', 'pipe'] });
}

export function certificadosCrear(carpeta, nombres = ['IP:127.0.0.1', 'DNS:localhost']) {
  fs.mkdirSync(carpeta, { recursive: true });
  const curva = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  openssl(['req', '-x509', ...curva, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '3',
    '-subj', '/CN=RukCantarel CA de pruebas',
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign'], carpeta);
  openssl(['req', ...curva, '-keyout', 'servidor.key', '-out', 'servidor.csr', '-subj', `/CN=${nombres[0].replace(/^[A-Z]+:/, '')}`], carpeta);
  fs.writeFileSync(path.join(carpeta, 'servidor.ext'), [
    'basicConstraints=CA:FALSE',
    'keyUsage=critical,digitalSignature',
    'extendedKeyUsage=serverAuth',
    `subjectAltName=${nombres.join(',')}`,
  ].join('\n'));
  openssl(['x509', '-req', '-in', 'servidor.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
    '-out', 'servidor.pem', '-days', '2', '-extfile', 'servidor.ext'], carpeta);
  return {
    ca: path.join(carpeta, 'ca.pem'),
    clave: fs.readFileSync(path.join(carpeta, 'servidor.key')),
    certificado: fs.readFileSync(path.join(carpeta, 'servidor.pem')),
  };
}
