// Test-only page (built only into the end-to-end test program): the player on the real
// bridge and media server, driven from tests/e2e through window.__banco.
import '../../shell';
import 'bootstrap-icons/font/bootstrap-icons.css';
import { createRoot } from 'react-dom/client';
import { BancoReproductor } from './BancoReproductor';

// A seeded random source, so shuffle runs the same way every time.
const semilla = new URLSearchParams(location.search).get('azar');
if (semilla !== null) {
  let s = Number(semilla) >>> 0;
  Math.random = () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

createRoot(document.getElementById('root')!).render(<BancoReproductor />);
